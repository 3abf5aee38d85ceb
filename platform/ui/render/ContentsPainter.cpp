#include "ContentsPainter.h"

#include "platform/ui/core/CALayer.h"
#include "platform/ui/core/SerialPaint.h"
#include "platform/ui/core/UIImage.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// Images drawn at another size than their own (or tinted, or in a format Qt does not blend
// directly), made once per device size. Resampling a poster smoothly on every frame was most of a
// scrolling frame's time. Per thread: painting happens on the main thread, but a bitmap context
// may paint elsewhere.
struct ScaledKey {
    qint64 image;
    int width, height;
    QRgb tint;
    bool tinted;
    bool operator==(const ScaledKey &) const = default;
};
size_t qHash(const ScaledKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.image, k.width, k.height, k.tint, k.tinted);
}

QImage made(const QImage &image, QSize size, const std::optional<QColor> &tint)
{
    QImage out = size == image.size() ? SerialPaint::directlyBlendable(image)
                                      : SerialPaint::scaledSmoothly(image, size);
    if (tint)
        out = SerialPaint::tinted(out, *tint);
    out.setDevicePixelRatio(1); // drawn pixel for pixel, whatever the source's ratio
    return out;
}

const QImage &resampled(const QImage &image, QSize size, const std::optional<QColor> &tint)
{
    constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;
    thread_local QCache<ScaledKey, QImage> cache(kCacheBytes);
    const ScaledKey key{image.cacheKey(), size.width(), size.height(), tint ? tint->rgba() : 0u,
                        bool(tint)};
    if (QImage *hit = cache.object(key))
        return *hit;
    auto *entry = new QImage(made(image, size, tint));
    const qsizetype cost = std::max<qsizetype>(1, entry->sizeInBytes());
    const QImage *kept = entry;
    if (!cache.insert(key, entry, cost)) {
        // Larger than the whole cache: keep the last one aside for this call only.
        thread_local QImage oversized;
        oversized = made(image, size, tint);
        return oversized;
    }
    return *kept;
}

bool directlyBlended(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
}

// Drawn unfiltered, so that Qt blits or scales the image directly: with the smooth hint on, even
// an image drawn pixel for pixel is blended span by span, split over Qt's global thread pool.
void drawUnfiltered(QPainter &p, const QRectF &device, const QImage &image)
{
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(device, image, QRectF(image.rect()));
    p.restore();
}
} // namespace

namespace ContentsPainter {

QRectF place(const CGRect &b, CGSize image, UIViewContentMode mode)
{
    const double bw = b.size.width, bh = b.size.height, iw = image.width, ih = image.height;
    const double x0 = b.origin.x, y0 = b.origin.y;
    switch (mode) {
    case UIViewContentMode::scaleToFill:
    case UIViewContentMode::redraw:
        return {x0, y0, bw, bh};
    case UIViewContentMode::scaleAspectFit:
    case UIViewContentMode::scaleAspectFill: {
        if (iw <= 0 || ih <= 0)
            return {x0, y0, bw, bh};
        const double s = mode == UIViewContentMode::scaleAspectFit ? std::min(bw / iw, bh / ih)
                                                                    : std::max(bw / iw, bh / ih);
        return {x0 + (bw - iw * s) / 2, y0 + (bh - ih * s) / 2, iw * s, ih * s};
    }
    default:
        break;
    }
    double x = x0 + (bw - iw) / 2, y = y0 + (bh - ih) / 2;
    switch (mode) {
    case UIViewContentMode::top: y = y0; break;
    case UIViewContentMode::bottom: y = y0 + bh - ih; break;
    case UIViewContentMode::left: x = x0; break;
    case UIViewContentMode::right: x = x0 + bw - iw; break;
    case UIViewContentMode::topLeft: x = x0; y = y0; break;
    case UIViewContentMode::topRight: x = x0 + bw - iw; y = y0; break;
    case UIViewContentMode::bottomLeft: x = x0; y = y0 + bh - ih; break;
    case UIViewContentMode::bottomRight: x = x0 + bw - iw; y = y0 + bh - ih; break;
    default: break;
    }
    return {x, y, iw, ih};
}

void paint(QPainter &p, const CALayer &layer, const CGRect &b, bool moving)
{
    const UIImage::Ptr &image = layer.contents();
    if (!image)
        return;
    const QRectF target = place(b, image->size(), layer.contentsGravity());
    const QImage &source = image->qImage();
    if (source.isNull() || target.isEmpty())
        return;
    const std::optional<QColor> tint = layer.contentsTint();
    const QTransform &world = p.worldTransform();
    const bool upright = world.type() <= QTransform::TxScale && world.m11() > 0 && world.m22() > 0;
    if (!upright) {
        p.drawImage(target, tint || !directlyBlended(source) ? resampled(source, source.size(), tint) : source);
        return;
    }
    const QRectF device = world.mapRect(target);
    // In motion the device size changes on every frame: a smooth resample per frame and size was
    // the worst frame's cost (and churned the cache), for frames shown once. The image is scaled
    // as it is drawn until the layer settles, when its resampled copy is made once.
    const QSize size(std::max(1, int(std::lround(device.width()))), std::max(1, int(std::lround(device.height()))));
    if (moving || qsizetype(size.width()) * size.height() > qsizetype(4096) * 4096) {
        const QImage &drawn = tint || !directlyBlended(source) ? resampled(source, source.size(), tint) : source;
        SerialPaint::drawImage(p, target, drawn, QRectF(drawn.rect()));
        return;
    }
    // Drawn as a copy resampled to the device pixels it covers, at a whole pixel. One already at
    // its device size (a view's own drawing) is drawn as it is: keeping such images in the cache
    // kept every frame of a redrawn view alive in it.
    const QRectF at(QPointF(std::round(device.x()), std::round(device.y())), QSizeF(size));
    if (size == source.size() && !tint && directlyBlended(source))
        drawUnfiltered(p, at, source);
    else
        drawUnfiltered(p, at, resampled(source, size, tint));
}

} // namespace ContentsPainter
