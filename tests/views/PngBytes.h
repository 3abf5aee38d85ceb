#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// A small image of one colour, encoded as a file a server would send (PNG, JPEG...).
inline QByteArray imageBytesOf(QColor color, int w, int h, const char *format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small PNG of one colour, as a poster host would serve it.
inline QByteArray pngOf(QColor color, int w = 4, int h = 6)
{
    return imageBytesOf(color, w, h, "PNG");
}
