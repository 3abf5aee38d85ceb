#pragma once

#include <QString>

// The disk-space members of the device object: size and free space of the file system that
// holds the home folder, 0 when they cannot be read. Nothing is printed.
struct UIDeviceDiskSpace {
    static long long totalDiskSpaceInBytes();
    static long long freeDiskSpaceInBytes();

    // The same for the file system holding path.
    static long long totalDiskSpaceInBytes(const QString &path);
    static long long freeDiskSpaceInBytes(const QString &path);
};
