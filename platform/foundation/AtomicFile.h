#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes, whole or not at all. The bytes go to a temporary file
// beside it; only when every byte was written, flushed to the disk and the file closed without
// error does it take the old file's place. On any failure (a full disk, a file size limit, no
// permission) the temporary file is removed and the old file is left exactly as it was.
//
// QSaveFile is not used: Qt 6.4's commit() renames over the original even after a buffered write
// failed, so a full disk turned every save into an empty file.
//
// Safe to call from any thread. A path that is a symbolic link writes through to its target.
namespace AtomicFile {
// error, when given, receives a short reason on failure ("No space left on device").
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
}
