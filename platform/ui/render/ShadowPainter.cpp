/*
 * Makes soft shadows by drawing a shape, or copying content that is already painted, into a
 * transparent image in device pixels. The image is padded for the blur, its alpha is blurred, and
 * it is tinted. It is then drawn back with no transform at the matching device position. Both
 * entry points get the device scale from the painter's transform, so a radius in points becomes
 * pixels.
 */
#include "ShadowPainter.h"

#include "platform/ui/core/SerialPaint.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// One horizontal then one vertical box pass over the alpha channel; three rounds approximate a
// Gaussian.
void boxBlurAlpha(QImage &img, int r)
{
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    // Each row or column's alpha is copied here first, so writing blurred values back in place
    // never feeds the same pass.
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto at = [&](int i) -> QRgb & {
                return horizontal ? reinterpret_cast<QRgb *>(img.scanLine(j))[i]
                                  : reinterpret_cast<QRgb *>(img.scanLine(i))[j];
            };
            for (int i = 0; i < n; ++i)
                line[size_t(i)] = qAlpha(at(i));
            int sum = 0;
            // Out-of-range indices are clamped, so edge pixels repeat: with r = 1 and alphas 255,
            // 0, 0, the first sum is 510, giving 170.
            for (int i = -r; i <= r; ++i)
                sum += line[size_t(std::clamp(i, 0, n - 1))];
            for (int i = 0; i < n; ++i) {
                const int a = sum / (2 * r + 1);
                at(i) = qRgba(0, 0, 0, a);
                // Slides the window one step: adds the pixel entering on the right and drops the
                // one leaving on the left, both clamped to the line's ends.
                sum += line[size_t(std::min(i + r + 1, n - 1))] - line[size_t(std::max(i - r, 0))];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}
} // namespace

namespace {
// The alpha of img (device pixels) blurred and tinted, drawn at topLeft in device coordinates.
void drawBlurred(QPainter &painter, QImage img, QPointF topLeft, const QColor &color, double radiusPixels)
{
    // A radius of 4 points at scale 2 is 8 pixels, so r = 4 and each pass averages 9 pixels.
    boxBlurAlpha(img, int(std::lround(radiusPixels / 2)));
    SerialPaint::tintInPlace(img, color);
    painter.save();
    painter.resetTransform();
    // Unfiltered, Qt blends the image directly instead of span by span over its thread pool.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(topLeft, img);
    painter.restore();
}

double scaleOf(const QTransform &t)
{
    // For a uniform scale s the determinant is s squared, so this gives s whatever the rotation.
    return std::sqrt(std::abs(t.determinant()));
}
} // namespace

void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 QPointF offset)
{
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const QTransform world = painter.worldTransform();
    const double scale = scaleOf(world);
    const double pad = radius * 2 + 2;
    // Work in device pixels so the blur matches the screen's scale.
    const QRectF area = world.map(shape.translated(offset)).boundingRect().adjusted(-pad * scale, -pad * scale,
                                                                                    pad * scale, pad * scale);
    const QRect box = area.toAlignedRect();
    if (box.isEmpty() || double(box.width()) * box.height() > 4e7)
        return; // an absurd shadow is not worth the memory
    QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        // Shifting by the box's corner makes the image's pixels match the device pixels starting
        // at box.topLeft().
        ip.setTransform(world * QTransform::fromTranslate(-box.x(), -box.y()));
        SerialPaint::fillPath(ip, shape.translated(offset), Qt::black);
    }
    drawBlurred(painter, std::move(img), box.topLeft(), color, radius * scale);
}

void paintShadowOfImage(QPainter &painter, const QImage &content, QPoint deviceOrigin, const QColor &color,
                        double radius, QPointF offset)
{
    if (content.isNull() || color.alpha() == 0)
        return;
    const QTransform world = painter.worldTransform();
    const double scale = scaleOf(world);
    // Subtracting the mapped origin keeps the offset's scale and rotation but drops the painter's
    // translation.
    const QPointF shift = world.map(offset) - world.map(QPointF(0, 0));
    const int pad = int(std::ceil(radius * scale * 2 + 2));
    QImage img(content.width() + 2 * pad, content.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.drawImage(QPoint(pad, pad), content);
    }
    // Subtracting the padding puts the content's pixels back over deviceOrigin, moved by the
    // shadow offset.
    drawBlurred(painter, std::move(img), QPointF(deviceOrigin) + shift - QPointF(pad, pad), color, radius * scale);
}
