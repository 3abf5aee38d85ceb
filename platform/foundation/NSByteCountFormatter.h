#pragma once

#include <QString>

// The platform's byte-count formatter, file style in decimal units (1000 bytes to the kilobyte):
// "Zero KB", "512 bytes", "12 KB", "1.5 MB", "63.85 GB".
namespace NSByteCountFormatter {
QString stringFromByteCount(long long byteCount);
} // namespace NSByteCountFormatter
