#include "SerialPaint.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace SerialPaint {
namespace {
// Qt splits a blend of 96 spans or more. A band of whole rows gives one span a row; a band whose
// edges fall between pixels gives up to three (two partly covered pixels around the run), and a
// curved outline a few more.
constexpr int kWholeRowsBand = 64;
constexpr int kEdgeRowsBand = 24;
// Qt converts and scales images of 65,536 pixels or more in parts on its pool.
constexpr qsizetype kPixelsPerPart = 65535;

// Painting with Qt's own raster engine, whose device transform is the world transform and the
// target's pixel ratio.
bool plainRaster(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = painter.device();
    return engine && device && engine->type() == QPaintEngine::Raster && !painter.viewTransformEnabled();
}

// From here on the painter's coordinates are the device's pixels (callers save and restore).
void useDevicePixels(QPainter &painter)
{
    const qreal ratio = painter.device()->devicePixelRatio();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
}

// Clips the painter to a rectangle of device pixels, on top of its clip.
void clipToDevice(QPainter &painter, const QRect &device)
{
    const QTransform world = painter.worldTransform();
    useDevicePixels(painter);
    painter.setClipRect(device, Qt::IntersectClip);
    painter.setWorldTransform(world);
}

bool upright(const QTransform &t)
{
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
}

bool whole(double v)
{
    return std::abs(v - std::round(v)) < 1e-6;
}

bool wholePixels(const QRectF &r)
{
    return whole(r.left()) && whole(r.top()) && whole(r.right()) && whole(r.bottom());
}

// A row of an image a painter is painting, written in place: the painter writes into the buffer
// the image held when painting began, which detaching would leave behind.
QRgb *paintedRow(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(const_cast<uchar *>(image.constScanLine(y)));
}

// (a * x + b * (255 - x)) / 255 for each of the four 8-bit channels.
QRgb mix(QRgb a, QRgb b, uint x)
{
    const uint y = 255 - x;
    uint out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint v = ((a >> shift) & 0xff) * x + ((b >> shift) & 0xff) * y;
        out |= ((v + 128 + ((v + 128) >> 8)) >> 8) << shift;
    }
    return out;
}

// Each channel scaled by x / 255.
QRgb scaled(QRgb c, uint x)
{
    return mix(c, 0, x);
}

// The top-left corner of a rectangle of whole pixels rounded by rx, ry: how much of each pixel of
// its ceil(rx) x ceil(ry) block lies inside, sampled 4 x 4 per pixel. The other corners mirror it.
QImage topLeftCoverage(double rx, double ry)
{
    const int w = int(std::ceil(rx)), h = int(std::ceil(ry));
    QImage coverage(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        uchar *line = coverage.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    if (px >= rx || py >= ry) {
                        ++inside;
                        continue;
                    }
                    const double dx = (px - rx) / rx, dy = (py - ry) / ry;
                    inside += dx * dx + dy * dy <= 1.0 ? 1 : 0;
                }
            line[x] = uchar((inside * 255 + 8) / 16);
        }
    }
    return coverage;
}

const QImage &cornerCoverage(double rx, double ry, int corner)
{
    // Keyed by the radii in 1/64 pixel; a screen shows few distinct ones.
    thread_local std::map<std::tuple<long, long, int>, QImage> made;
    const auto key = std::make_tuple(std::lround(rx * 64), std::lround(ry * 64), corner);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    if (made.size() >= 256)
        made.clear();
    const QImage topLeft = topLeftCoverage(rx, ry);
    // corner: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    QImage image = corner == 0 ? topLeft : topLeft.mirrored(corner & 1, corner & 2);
    return made.emplace(key, std::move(image)).first->second;
}

// The painter's target image, when it is one whose pixels can be read and written here (32 bits a
// pixel) and the painter's transform keeps rectangles upright (scale and translation only).
QImage *uprightImageTarget(QPainter &painter)
{
    if (!plainRaster(painter) || painter.device()->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(painter.device());
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return nullptr;
    return upright(painter.deviceTransform()) ? image : nullptr;
}
} // namespace

void fillDeviceRect(QPainter &painter, const QRectF &device, const QColor &color)
{
    if (device.isEmpty())
        return;
    painter.save();
    useDevicePixels(painter);
    if (!plainRaster(painter)) {
        painter.fillRect(device, color);
        painter.restore();
        return;
    }
    const bool aligned = wholePixels(device);
    // Whole pixels need no antialiasing, and without it an opaque fill is Qt's direct one.
    if (aligned)
        painter.setRenderHint(QPainter::Antialiasing, false);
    const int band = aligned ? kWholeRowsBand : kEdgeRowsBand;
    const int top = int(std::floor(device.top())), bottom = int(std::ceil(device.bottom()));
    for (int y = top; y < bottom; y += band)
        painter.fillRect(device & QRectF(device.left(), y, device.width(), band), color);
    painter.restore();
}

void fillRect(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const QTransform t = painter.deviceTransform();
    if (upright(t))
        fillDeviceRect(painter, t.mapRect(rect), color);
    else
        painter.fillRect(rect, color);
}

void fillPath(QPainter &painter, const QPainterPath &path, const QColor &color)
{
    const qreal alpha = color.alphaF() * painter.opacity();
    // An opaque colour Qt fills itself on this thread (as a copy, with each edge pixel's coverage).
    if (!plainRaster(painter) || painter.compositionMode() != QPainter::CompositionMode_SourceOver || alpha >= 1.0) {
        painter.fillPath(path, color);
        return;
    }
    // A translucent one is filled opaque into an image of its own, then blended at the colour's
    // alpha: a curved outline gives so many spans a row that no band of rows stays under Qt's
    // threshold.
    QRect box = painter.deviceTransform().map(path).boundingRect().toAlignedRect();
    if (painter.device()->devType() == QInternal::Image)
        box &= static_cast<const QImage *>(painter.device())->rect();
    if (painter.hasClipping())
        box &= painter.deviceTransform().mapRect(painter.clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.isEmpty() || alpha <= 0)
        return;
    if (qsizetype(box.width()) * box.height() > qsizetype(4096) * 4096) {
        painter.fillPath(path, color);
        return;
    }
    QImage shape(box.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(0);
    QColor opaque = color;
    opaque.setAlphaF(1.0);
    {
        QPainter sp(&shape);
        sp.setRenderHints(painter.renderHints());
        sp.setTransform(painter.deviceTransform() * QTransform::fromTranslate(-box.x(), -box.y()));
        sp.fillPath(path, opaque);
    }
    painter.save();
    useDevicePixels(painter);
    painter.setOpacity(alpha);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(box.topLeft(), shape);
    painter.restore();
}

void strokePath(QPainter &painter, const QPainterPath &path, const QPen &pen)
{
    if (pen.style() == Qt::NoPen || pen.isCosmetic() || pen.brush().style() != Qt::SolidPattern) {
        painter.strokePath(path, pen);
        return;
    }
    QPainterPathStroker stroker(pen);
    fillPath(painter, stroker.createStroke(path), pen.color());
}

bool drawImageAligned(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source)
{
    const QTransform t = painter.deviceTransform();
    if (image.isNull() || !plainRaster(painter) || !upright(t))
        return false;
    const QRectF device = t.mapRect(target);
    if (!whole(device.x()) || !whole(device.y()) || !whole(source.x()) || !whole(source.y())
        || std::abs(device.width() - source.width()) > 1e-6 || std::abs(device.height() - source.height()) > 1e-6)
        return false;
    painter.save();
    useDevicePixels(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(std::round(device.x()), std::round(device.y()), source.width(), source.height()), image,
                      source);
    painter.restore();
    return true;
}

void drawImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source)
{
    const QTransform t = painter.deviceTransform();
    if (!plainRaster(painter) || !upright(t) || image.isNull()) {
        painter.drawImage(target, image, source);
        return;
    }
    if (drawImageAligned(painter, target, image, source))
        return;
    painter.save();
    if (!painter.testRenderHint(QPainter::SmoothPixmapTransform)) {
        painter.drawImage(target, image, source);
        painter.restore();
        return;
    }
    // Without antialiasing Qt fills the target's whole pixels row by row, one span a row.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF device = t.mapRect(target);
    const int top = int(std::floor(device.top())), bottom = int(std::ceil(device.bottom()));
    const int left = int(std::floor(device.left())), width = int(std::ceil(device.right())) - left;
    for (int y = top; y < bottom; y += kWholeRowsBand) {
        painter.save();
        clipToDevice(painter, QRect(left, y, width, kWholeRowsBand));
        painter.drawImage(target, image, source);
        painter.restore();
    }
    painter.restore();
}

QImage tinted(const QImage &image, const QColor &color)
{
    QImage out = directlyBlendable(image);
    // 32-bit RGB is premultiplied ARGB whose alpha is all opaque.
    if (out.format() == QImage::Format_RGB32)
        out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    tintInPlace(out, color);
    return out;
}

QImage directlyBlendable(const QImage &image)
{
    const QImage::Format format = image.format();
    if (image.isNull() || format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32)
        return image;
    const QImage::Format to = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const int rows = std::max(1, int(kPixelsPerPart / std::max(1, image.width())));
    if (qsizetype(image.width()) * image.height() <= kPixelsPerPart)
        return image.convertToFormat(to);
    // Converted a strip at a time: each pixel converts on its own, so the parts join seamlessly.
    QImage out(image.size(), to);
    out.setDevicePixelRatio(image.devicePixelRatio());
    const qsizetype bytes = qsizetype(image.width()) * 4;
    for (int y = 0; y < image.height(); y += rows) {
        const int n = std::min(rows, image.height() - y);
        const QImage part = image.copy(0, y, image.width(), n).convertToFormat(to);
        for (int i = 0; i < n; ++i)
            std::copy_n(part.constScanLine(i), bytes, out.scanLine(y + i));
    }
    return out;
}

QImage scaledSmoothly(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImage source = directlyBlendable(image);
    source.setDevicePixelRatio(1);
    // Halved by averaging pixel pairs (premultiplied, so colours weigh by their alpha) until less
    // than twice the size: filtering alone would skip pixels and shimmer.
    while (source.width() >= 2 * size.width() || source.height() >= 2 * size.height()) {
        const bool halveX = source.width() >= 2 * size.width(), halveY = source.height() >= 2 * size.height();
        const int w = halveX ? source.width() / 2 : source.width();
        const int h = halveY ? source.height() / 2 : source.height();
        QImage half(w, h, source.format());
        for (int y = 0; y < h; ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(source.constScanLine(halveY ? 2 * y : y));
            const auto *b = reinterpret_cast<const QRgb *>(source.constScanLine(halveY ? 2 * y + 1 : y));
            auto *out = reinterpret_cast<QRgb *>(half.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int x0 = halveX ? 2 * x : x, x1 = halveX ? 2 * x + 1 : x;
                uint sum[4] = {0, 0, 0, 0};
                for (const QRgb c : {a[x0], a[x1], b[x0], b[x1]})
                    for (int k = 0; k < 4; ++k)
                        sum[k] += (c >> (8 * k)) & 0xff;
                QRgb v = 0;
                for (int k = 0; k < 4; ++k)
                    v |= ((sum[k] + 2) / 4) << (8 * k);
                out[x] = v;
            }
        }
        source = std::move(half);
    }
    if (source.size() == size)
        return source;
    QImage out(size, source.format());
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawImage(p, QRectF(out.rect()), source, QRectF(source.rect()));
    p.end();
    return out;
}

void keepWhereOpaque(QImage &target, const QImage &mask)
{
    Q_ASSERT(target.size() == mask.size());
    Q_ASSERT(target.format() == QImage::Format_ARGB32_Premultiplied);
    const QImage m = directlyBlendable(mask);
    for (int y = 0; y < target.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(target.scanLine(y));
        const auto *alpha = reinterpret_cast<const QRgb *>(m.constScanLine(y));
        for (int x = 0; x < target.width(); ++x)
            line[x] = scaled(line[x], qAlpha(alpha[x]));
    }
}

void tintInPlace(QImage &image, const QColor &color)
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const QRgb tint = qPremultiply(color.rgba());
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = scaled(tint, qAlpha(line[x]));
    }
}

std::optional<RoundedCorners> RoundedCorners::keep(QPainter &painter, const QRectF &rect, qreal radius)
{
    QImage *target = uprightImageTarget(painter);
    if (!target || radius <= 0)
        return std::nullopt;
    const QTransform t = painter.deviceTransform();
    const QRectF device = t.mapRect(rect);
    // Rounded to whole pixels as Qt rounds a rectangular clip.
    const int x1 = int(std::lround(device.left())), y1 = int(std::lround(device.top()));
    const int x2 = int(std::lround(device.right())), y2 = int(std::lround(device.bottom()));
    RoundedCorners kept;
    kept.target_ = target;
    kept.rect_ = QRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
    if (kept.rect_.isEmpty())
        return kept;
    const double rx = std::min(radius * t.m11(), kept.rect_.width() / 2.0);
    const double ry = std::min(radius * t.m22(), kept.rect_.height() / 2.0);
    const QSize block(int(std::ceil(rx)), int(std::ceil(ry)));
    const QRect &r = kept.rect_;
    const QPoint origins[4] = {r.topLeft(), QPoint(r.right() + 1 - block.width(), r.top()),
                               QPoint(r.left(), r.bottom() + 1 - block.height()),
                               QPoint(r.right() + 1 - block.width(), r.bottom() + 1 - block.height())};
    for (int i = 0; i < 4; ++i) {
        const QRect nominal(origins[i], block);
        const QRect area = nominal & target->rect();
        if (area.isEmpty())
            continue;
        Corner &c = kept.corners_[size_t(i)];
        c.area = area;
        c.under = target->copy(area);
        c.coverage = cornerCoverage(rx, ry, i).copy(area.translated(-nominal.topLeft()));
    }
    return kept;
}

void RoundedCorners::clip(QPainter &painter) const
{
    clipToDevice(painter, rect_);
}

void RoundedCorners::restore() const
{
    for (const Corner &c : corners_) {
        if (c.area.isEmpty())
            continue;
        for (int y = 0; y < c.area.height(); ++y) {
            QRgb *painted = paintedRow(*target_, c.area.top() + y) + c.area.left();
            const auto *under = reinterpret_cast<const QRgb *>(c.under.constScanLine(y));
            const uchar *inside = c.coverage.constScanLine(y);
            for (int x = 0; x < c.area.width(); ++x)
                if (inside[x] != 255)
                    painted[x] = mix(painted[x], under[x], inside[x]);
        }
    }
}

} // namespace SerialPaint
