#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The loader's on-disk store: one file per URL, named by a hash of the URL so that no part of an
// outside URL reaches the path. Called from worker threads; each URL is handled by one worker at
// a time (the loader joins requests for the same URL), and files are written atomically.
namespace ImageDiskCache {
QString fileFor(const QString &folder, const QString &key);
QByteArray read(const QString &folder, const QString &key);
void write(const QString &folder, const QString &key, const QByteArray &bytes);
// Removes the oldest files until the folder holds at most limit bytes.
void trim(const QString &folder, qint64 limit);
} // namespace ImageDiskCache

// Decodes image bytes; a null image when they are not an image this build can read.
QImage decodeImageBytes(const QByteArray &bytes);
