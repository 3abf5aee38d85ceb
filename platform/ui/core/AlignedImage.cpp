/*
 * Draws an image by an unscaled blit when the painter's transform maps the target rect onto whole
 * device pixels at exactly the image's size, and otherwise declines so the caller draws it
 * normally.
 */
#include "AlignedImage.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {
bool whole(double v)
{
    return std::abs(v - std::round(v)) < 1e-6;
}
} // namespace

bool drawImageAligned(QPainter &painter, const QRectF &rect, const QImage &image)
{
    const QTransform &t = painter.worldTransform();
    // Rotation, shear, perspective, mirroring or a zero scale cannot be a plain blit, so they
    // decline.
    if (image.isNull() || t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0)
        return false;
    const QRectF device = t.mapRect(rect);
    if (!whole(device.x()) || !whole(device.y()) || std::abs(device.width() - image.width()) > 1e-6
        || std::abs(device.height() - image.height()) > 1e-6)
        return false;
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(std::round(device.x()), std::round(device.y()), image.width(), image.height()), image,
                      QRectF(image.rect()));
    painter.restore();
    return true;
}
