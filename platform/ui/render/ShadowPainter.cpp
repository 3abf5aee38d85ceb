#include "ShadowPainter.h"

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
            for (int i = -r; i <= r; ++i)
                sum += line[size_t(std::clamp(i, 0, n - 1))];
            for (int i = 0; i < n; ++i) {
                const int a = sum / (2 * r + 1);
                at(i) = qRgba(0, 0, 0, a);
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

void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 QPointF offset)
{
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const QTransform world = painter.worldTransform();
    // Work in device pixels so the blur matches the screen's scale.
    const double scale = std::sqrt(std::abs(world.determinant()));
    const double pad = radius * 2 + 2;
    const QRectF area = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
    const int w = std::max(1, int(std::ceil(area.width() * scale)));
    const int h = std::max(1, int(std::ceil(area.height() * scale)));
    if (double(w) * h > 4e7)
        return; // an absurd shadow is not worth the memory
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.scale(scale, scale);
        ip.translate(-area.topLeft());
        ip.fillPath(shape, Qt::black);
    }
    // The platform's radius is roughly twice the Gaussian's sigma; three box passes of r ~ sigma.
    boxBlurAlpha(img, int(std::lround(radius * scale / 2)));
    {
        QPainter ip(&img);
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(img.rect(), color);
    }
    painter.save();
    painter.translate(area.topLeft() + offset);
    painter.scale(1 / scale, 1 / scale);
    painter.drawImage(QPointF(0, 0), img);
    painter.restore();
}
