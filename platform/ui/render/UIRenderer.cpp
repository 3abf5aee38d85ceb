#include "UIRenderer.h"

#include "ContentsPainter.h"
#include "ShadowPainter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/CALayer.h"
#include "platform/ui/core/SerialPaint.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIView.h"
#include "platform/ui/core/UIWindow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {
QPainterPath shapeOf(const CGRect &b, CGFloat radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(b.toQt(), radius, radius);
    else
        path.addRect(b.toQt());
    return path;
}

// For an image drawn pixel for pixel at a whole device position, where filtering changes nothing.
// With the smooth hint on, Qt blends even such an image span by span, split over the global thread
// pool: a hand-off per image, and a wait behind whatever else runs there (image decoding), which
// made the slowest frames while scrolling. Without it the image is blitted.
void unfiltered(QPainter &p)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Layers being painted whose size or transform is animating, on this thread.
thread_local int movingLayers = 0;

// While a window is painted in part (a partial frame): the device pixels that need paint. Layers
// whose painting cannot reach them are skipped with their sublayers instead of being painted
// only to be clipped away. Not set inside an offscreen group, whose pixels lie elsewhere.
thread_local const QRegion *paintArea = nullptr;

class PaintAreaScope {
public:
    explicit PaintAreaScope(const QRegion *area) : was_(std::exchange(paintArea, area)) {}
    ~PaintAreaScope() { paintArea = was_; }
    PaintAreaScope(const PaintAreaScope &) = delete;
    PaintAreaScope &operator=(const PaintAreaScope &) = delete;

private:
    const QRegion *was_;
};

// From a layer's own coordinates to its superlayer's; none when the layer shows nothing (hidden,
// turned away from the viewer or seen edge-on).
std::optional<QTransform> toSuperlayer(const CALayer &layer)
{
    if (layer.isHidden())
        return std::nullopt;
    const CGRect b = layer.presentationBounds();
    const CGPoint pos = layer.presentationPosition();
    const CGPoint a = layer.anchorPoint();
    const CATransform3D t = layer.presentationTransform();
    const double ax = b.origin.x + a.x * b.size.width, ay = b.origin.y + a.y * b.size.height;
    QTransform m = QTransform::fromTranslate(-ax, -ay);
    if (!CATransform3DIsIdentity(t)) {
        // Turned away from the viewer: any corner at or behind the eye hides the layer.
        for (const CGPoint corner : {CGPoint{b.minX() - ax, b.minY() - ay}, CGPoint{b.maxX() - ax, b.minY() - ay},
                                     CGPoint{b.minX() - ax, b.maxY() - ay}, CGPoint{b.maxX() - ax, b.maxY() - ay}}) {
            CGFloat w = 1;
            CATransform3DApply(t, corner, &w);
            if (w <= 0)
                return std::nullopt;
        }
        const QTransform proj = CATransform3DToQTransform(t);
        if (std::abs(proj.determinant()) < 1e-9)
            return std::nullopt;
        m *= proj;
    }
    m *= QTransform::fromTranslate(pos.x, pos.y);
    return m;
}

// Where a layer and its sublayers can paint, in its own coordinates: its bounds, its placed
// contents, its shadow's blur, and what unclipped sublayers paint. A grouped layer needs an
// offscreen image of this size only; a frame-sized one for each faded cell cost most of a frame.
QRectF paintedExtent(const CALayer &layer)
{
    QRectF subs;
    if (!layer.masksToBounds())
        for (const auto &sub : layer.sublayers())
            if (const auto m = toSuperlayer(*sub))
                subs |= m->mapRect(paintedExtent(*sub));
    return UIRenderer::extentWithSublayers(layer, subs);
}

// Whether the layer (placed by m in the painter's coordinates) can paint into the paint area.
bool reachesPaintArea(const QPainter &p, const QTransform &m, const CALayer &layer)
{
    if (!paintArea)
        return true;
    const QTransform toDevice = m * p.worldTransform();
    if (!toDevice.isAffine())
        return true;
    const QRect device = toDevice.mapRect(paintedExtent(layer)).toAlignedRect().adjusted(-2, -2, 2, 2);
    return paintArea->intersects(device);
}

void paintBody(QPainter &p, const CALayer &layer, bool withShadow = true);

// The layer (in its own coordinates) with its opacity; grouped through an offscreen image when it
// has sublayers, so overlapping children do not show through each other.
void paintGrouped(QPainter &p, const CALayer &layer)
{
    const float opacity = layer.presentationOpacity();
    if (opacity <= 0.0f)
        return;
    // A shadow without a path follows whatever the layer paints, so it needs the painted image.
    // A layer that clips to its bounds clips its own shadow away, as on the platform.
    const bool contentShadow = layer.shadowOpacity() > 0 && !layer.shadowPath() && !layer.masksToBounds();
    const bool grouped = (opacity < 1.0f && !layer.sublayers().empty()) || layer.mask() || contentShadow;
    if (!grouped) {
        const double was = p.opacity();
        p.setOpacity(was * opacity);
        paintBody(p, layer);
        p.setOpacity(was);
        return;
    }
    QRect device = p.device() ? QRect(0, 0, p.device()->width(), p.device()->height()) : QRect();
    if (p.hasClipping())
        device &= p.worldTransform().mapRect(p.clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (layer.masksToBounds())
        device &= p.worldTransform().mapRect(layer.presentationBounds().toQt()).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (contentShadow) // the shadow may fall inside the clip where the content does not
        device = QRect(0, 0, p.device()->width(), p.device()->height());
    else
        device &= p.worldTransform().mapRect(paintedExtent(layer)).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (device.isEmpty())
        return;
    QImage off(device.size(), QImage::Format_ARGB32_Premultiplied);
    off.fill(0);
    {
        const PaintAreaScope offscreen(nullptr);
        QPainter op(&off);
        op.setRenderHints(p.renderHints());
        const QTransform toImage = p.worldTransform() * QTransform::fromTranslate(-device.x(), -device.y());
        op.setTransform(toImage);
        paintBody(op, layer, !contentShadow);
        if (const auto &mask = layer.mask()) {
            // Only where the mask layer paints does the layer show, as much as the mask is opaque.
            QImage shape(device.size(), QImage::Format_ARGB32_Premultiplied);
            shape.fill(0);
            QPainter mp(&shape);
            mp.setRenderHints(p.renderHints());
            mp.setTransform(toImage);
            UIRenderer::paintLayer(mp, *mask);
            mp.end();
            SerialPaint::keepWhereOpaque(off, shape);
        }
    }
    p.save();
    p.setOpacity(p.opacity() * opacity);
    if (contentShadow) {
        QColor c = layer.shadowColor().color;
        c.setAlphaF(c.alphaF() * std::clamp(layer.shadowOpacity(), 0.0f, 1.0f));
        paintShadowOfImage(p, off, device.topLeft(), c, layer.shadowRadius(),
                           {layer.shadowOffset().width, layer.shadowOffset().height});
    }
    p.resetTransform();
    unfiltered(p);
    p.drawImage(device.topLeft(), off);
    p.restore();
}

void paintBody(QPainter &p, const CALayer &layer, bool withShadow)
{
    const CGRect b = layer.presentationBounds();
    const CGFloat radius = layer.cornerRadius();
    const auto background = layer.presentationBackgroundColor();

    if (withShadow && layer.shadowOpacity() > 0 && layer.shadowPath() && !layer.masksToBounds()) {
        QColor c = layer.shadowColor().color;
        c.setAlphaF(c.alphaF() * std::clamp(layer.shadowOpacity(), 0.0f, 1.0f));
        paintShadow(p, *layer.shadowPath(), c, layer.shadowRadius(),
                    {layer.shadowOffset().width, layer.shadowOffset().height});
    }
    p.save();
    // A rounded layer is clipped to its square bounds, its corners put back afterwards: under a
    // clip path every image and fill is blended span by span, which Qt splits over its thread pool.
    const bool filled = background && background->color.alpha() > 0;
    std::optional<SerialPaint::RoundedCorners> corners;
    if (radius > 0 && (filled || layer.masksToBounds()))
        corners = SerialPaint::RoundedCorners::keep(p, b.toQt(), radius);
    if (layer.masksToBounds()) {
        if (corners)
            corners->clip(p);
        else if (radius > 0)
            p.setClipPath(shapeOf(b, radius), Qt::IntersectClip);
        else
            p.setClipRect(b.toQt(), Qt::IntersectClip);
    }
    if (filled) {
        if (corners)
            SerialPaint::fillDeviceRect(p, corners->deviceRect(), background->color);
        else if (radius > 0)
            p.fillPath(shapeOf(b, radius), background->color);
        else
            SerialPaint::fillRect(p, b.toQt(), background->color);
    }
    // Unclipped, the contents and sublayers may paint over the corners: only the background is
    // rounded.
    if (corners && !layer.masksToBounds()) {
        corners->restore();
        corners.reset();
    }
    ContentsPainter::paint(p, layer, b, movingLayers > 0);
    layer.paintContents(p);

    const auto &subs = layer.sublayers();
    bool ordered = true;
    for (size_t i = 1; i < subs.size() && ordered; ++i)
        ordered = subs[i - 1]->zPosition() <= subs[i]->zPosition();
    if (ordered) {
        for (auto &s : subs)
            UIRenderer::paintLayer(p, *s);
    } else {
        std::vector<CALayer *> sorted;
        for (auto &s : subs)
            sorted.push_back(s.get());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](CALayer *a, CALayer *c) { return a->zPosition() < c->zPosition(); });
        for (auto *s : sorted)
            UIRenderer::paintLayer(p, *s);
    }
    if (corners)
        corners->restore();
    p.restore();

    if (layer.borderWidth() > 0 && layer.borderColor().color.alpha() > 0) {
        const double w = layer.borderWidth();
        const QRectF r = b.toQt().adjusted(w / 2, w / 2, -w / 2, -w / 2);
        QPainterPath line;
        if (radius > 0)
            line.addRoundedRect(r, std::max(0.0, radius - w / 2), std::max(0.0, radius - w / 2));
        else
            line.addRect(r);
        SerialPaint::strokePath(p, line, QPen(layer.borderColor().color, w));
    }
}

void prepareLayers(CALayer &layer, double now)
{
    layer.dropFinishedAnimations(now);
    layer.displayIfNeeded();
    for (auto &s : std::vector<CALayer::Ptr>(layer.sublayers()))
        prepareLayers(*s, now);
}

double resolveScale(double scale)
{
    return scale > 0 ? scale : UIScreen::mainScreen().scale();
}

QImage newImage(CGSize size, double scale, QRgb background = 0)
{
    const int w = std::max(1, int(std::ceil(size.width * scale - 1e-6)));
    const int h = std::max(1, int(std::ceil(size.height * scale - 1e-6)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    return img;
}

void setUp(QPainter &p, double scale)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
}
} // namespace

namespace UIRenderer {

QRectF extentWithSublayers(const CALayer &layer, const QRectF &sublayers)
{
    const CGRect b = layer.presentationBounds();
    QRectF extent = b.toQt();
    if (const UIImage::Ptr &image = layer.contents())
        extent |= ContentsPainter::place(b, image->size(), layer.contentsGravity());
    // Clipping to the bounds clips the sublayers and the shadow away.
    if (layer.masksToBounds())
        return extent;
    extent |= sublayers;
    if (layer.shadowOpacity() > 0) {
        // The shadow of the path, or of everything the layer paints.
        const double pad = layer.shadowRadius() * 2 + 2;
        const QRectF shape = layer.shadowPath() ? layer.shadowPath()->boundingRect() : extent;
        extent |= shape.translated(layer.shadowOffset().width, layer.shadowOffset().height).adjusted(-pad, -pad, pad, pad);
    }
    return extent;
}

void paintLayer(QPainter &p, const CALayer &layer)
{
    const std::optional<QTransform> m = toSuperlayer(layer);
    if (!m || !reachesPaintArea(p, *m, layer))
        return;
    const bool moving = layer.hasAnimations()
                        && (layer.presentationTransform() != layer.transform()
                            || layer.presentationBounds().size != layer.bounds().size);
    movingLayers += moving;
    p.save();
    p.setTransform(*m, true);
    paintGrouped(p, layer);
    p.restore();
    movingLayers -= moving;
}

void prepareTree(UIView &view)
{
    view.layoutTreeIfNeeded();
    UIView *root = &view;
    while (root->superview())
        root = root->superview().get();
    prepareLayers(*root->layer(), NSRunLoop::mainRunLoop().now());
    // Drawing may have asked for layout (a label resized by its owner's drawing is rare but legal).
    view.layoutTreeIfNeeded();
}

QImage renderView(const std::shared_ptr<UIView> &view, double scale)
{
    if (!view)
        return {};
    scale = resolveScale(scale);
    prepareTree(*view);
    const CGRect b = view->layer()->presentationBounds();
    QImage img = newImage(b.size, scale);
    QPainter p(&img);
    setUp(p, scale);
    p.translate(-b.origin.x, -b.origin.y);
    if (!view->isHidden())
        paintGrouped(p, *view->layer());
    return img;
}

QImage renderWindow(const std::shared_ptr<UIWindow> &window, double scale)
{
    if (!window)
        return {};
    scale = resolveScale(scale);
    prepareTree(*window);
    const CGRect screen = UIScreen::mainScreen().bounds();
    QImage img = newImage(screen.size, scale, qRgb(0, 0, 0));
    QPainter p(&img);
    paintWindow(p, window, scale);
    return img;
}

void paintWindow(QPainter &p, const std::shared_ptr<UIWindow> &window, double scale)
{
    p.save();
    const QRect device(0, 0, p.device()->width(), p.device()->height());
    const QRegion area = p.hasClipping() ? p.clipRegion() & device : QRegion(device);
    const PaintAreaScope partial(p.hasClipping() ? &area : nullptr);
    p.fillRect(area.boundingRect(), Qt::black);
    setUp(p, scale);
    paintLayer(p, *window->layer());
    p.restore();
}

bool savePNG(const QImage &image, const QString &path)
{
    return !image.isNull() && image.save(path, "PNG");
}

} // namespace UIRenderer
