#include "components/imageloader/ImageDiskCache.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>

namespace ImageDiskCache {

QString fileFor(const QString &folder, const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    return folder + QLatin1Char('/') + QString::fromLatin1(hash.toHex());
}

QByteArray read(const QString &folder, const QString &key)
{
    QFile file(fileFor(folder, key));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write(const QString &folder, const QString &key, const QByteArray &bytes)
{
    if (!QDir().mkpath(folder))
        return;
    // A full disk fails every poster in turn: one line until a write succeeds again.
    static std::atomic<bool> failureSaid{false};
    QString why;
    if (AtomicFile::write(fileFor(folder, key), bytes, &why))
        failureSaid = false;
    else if (!failureSaid.exchange(true))
        Console::print(QStringLiteral("Image cache could not save to %1: %2").arg(folder, why));
}

void trim(const QString &folder, qint64 limit)
{
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    for (const QFileInfo &f : files) {
        if (total <= limit)
            break;
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
}

} // namespace ImageDiskCache

QImage decodeImageBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Premultiplied pixels are what an image view holds and paints: any other format (opaque
    // RGB32 too) is converted again on the main thread for every cell it fills, and the copy's
    // new identity defeats the renderer's resampled copies. Converting once here avoids both.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
