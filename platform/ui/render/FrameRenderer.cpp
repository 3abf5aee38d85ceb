#include "FrameRenderer.h"

#include "UIRenderer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/CALayer.h"
#include "platform/ui/core/UIDisplay.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIWindow.h"

#include <QPainter>

#include <cmath>
#include <functional>

namespace {
// Antialiased edges reach a pixel beyond the geometry; two keep rounding out of the question.
constexpr int kMarginPixels = 2;
// A partial frame painted in more rectangles than this is painted in their bounding one.
constexpr int kMostPartialRects = 8;

// A layer's coordinates to its superlayer's, as the renderer places it; none when the layer is
// seen in perspective (no rectangle bounds what it covers) or turned away.
std::optional<QTransform> toSuperlayer(const CALayer &layer)
{
    const CGRect b = layer.presentationBounds();
    const CGPoint pos = layer.presentationPosition();
    const CGPoint a = layer.anchorPoint();
    const double ax = b.origin.x + a.x * b.size.width, ay = b.origin.y + a.y * b.size.height;
    QTransform m = QTransform::fromTranslate(-ax, -ay);
    const CATransform3D t = layer.presentationTransform();
    if (!CATransform3DIsIdentity(t)) {
        const QTransform proj = CATransform3DToQTransform(t);
        if (!proj.isAffine() || std::abs(proj.determinant()) < 1e-9)
            return std::nullopt;
        m *= proj;
    }
    return m * QTransform::fromTranslate(pos.x, pos.y);
}

// What the layer and its sublayers paint, in its coordinates; none when some part cannot be
// bounded. visit, when given, sees each layer of the subtree with its cover in device pixels.
std::optional<QRectF> subtreeCover(const CALayer &layer, const QTransform &toDevice,
                                   const std::function<void(const CALayer &, const QRect &)> &visit)
{
    if (layer.isHidden()) {
        if (visit)
            visit(layer, QRect());
        return QRectF();
    }
    QRectF children;
    for (const auto &sub : layer.sublayers()) {
        const auto m = toSuperlayer(*sub);
        if (!m)
            return std::nullopt;
        const auto c = subtreeCover(*sub, *m * toDevice, visit);
        if (!c)
            return std::nullopt;
        if (!c->isEmpty())
            children |= m->mapRect(*c);
    }
    const QRectF r = UIRenderer::extentWithSublayers(layer, children);
    if (visit)
        visit(layer, toDevice.mapRect(r).toAlignedRect().adjusted(-kMarginPixels, -kMarginPixels,
                                                                  kMarginPixels, kMarginPixels));
    return r;
}

// Where a layer lies in the frame: its coordinates to device pixels, through its superlayers up to
// root; or not in root's tree; or in it but not to be bounded by a rectangle.
struct Placement {
    enum { placed, outside, unbounded } kind = outside;
    QTransform toDevice;
};

Placement place(const CALayer &layer, const CALayer &root, double scale)
{
    QTransform m;
    bool bounded = true;
    const CALayer *at = &layer;
    for (int depth = 0; at && depth < 256; ++depth) {
        if (const auto up = toSuperlayer(*at))
            m *= *up;
        else
            bounded = false;
        if (at == &root) {
            if (!bounded)
                return {Placement::unbounded, {}};
            return {Placement::placed, m * QTransform::fromScale(scale, scale)};
        }
        at = at->superlayer().get();
    }
    return {};
}
} // namespace

std::optional<QRegion> FrameRenderer::damage(const UIDisplay::Damage &changes, const CALayer &root,
                                             double scale)
{
    QRegion region;
    for (const CALayer *gone : changes.gone) {
        if (auto it = covered_.find(gone); it != covered_.end()) {
            region += it->second;
            covered_.erase(it);
        }
    }
    for (const CALayer *layer : changes.layers) {
        const auto before = covered_.find(layer);
        if (before != covered_.end())
            region += before->second;
        const Placement where = place(*layer, root, scale);
        if (where.kind == Placement::unbounded)
            return std::nullopt;
        if (where.kind == Placement::outside) {
            // Taken out of the tree: only what it covered before changes on screen. A layer never
            // painted there (a mask, a layer not yet added) cannot be placed.
            if (before == covered_.end())
                return std::nullopt;
            continue;
        }
        const auto cover = subtreeCover(*layer, where.toDevice, nullptr);
        if (!cover)
            return std::nullopt;
        region += where.toDevice.mapRect(*cover).toAlignedRect().adjusted(-kMarginPixels, -kMarginPixels,
                                                                           kMarginPixels, kMarginPixels);
    }
    return region & frame_.rect();
}

bool FrameRenderer::record(const CALayer &root, double scale)
{
    covered_.clear();
    const auto m = toSuperlayer(root);
    if (!m)
        return false;
    return subtreeCover(root, *m * QTransform::fromScale(scale, scale),
                        [this](const CALayer &layer, const QRect &rect) { covered_[&layer] = rect; })
        .has_value();
}

QRegion FrameRenderer::render(const std::shared_ptr<UIWindow> &window, double scale)
{
    if (!window)
        return {};
    UIRenderer::prepareTree(*window);
    const UIDisplay::Damage changes = UIDisplay::takeDamage();
    // What the preparation itself changed is in this frame: it asks for no further one.
    UIDisplay::consumeNeedsRedraw();
    const CALayer &root = *window->layer();
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    const QSize size(std::max(1, int(std::ceil(screen.width * scale - 1e-6))),
                     std::max(1, int(std::ceil(screen.height * scale - 1e-6))));
    bool everything = full_ || frame_.size() != size || changes.everything
                      || UIDisplay::isAnimating(NSRunLoop::mainRunLoop().now());
    if (!everything && changes.layers.empty() && changes.gone.empty())
        return {};
    QRegion region;
    if (!everything) {
        const auto partial = damage(changes, root, scale);
        everything = !partial;
        if (partial)
            region = *partial;
    }
    if (everything) {
        // Painted over the kept frame: a new frame-sized image on every frame touched fresh pages
        // (a page fault each 4 KB), which made the slowest frames while scrolling.
        if (frame_.size() != size || frame_.format() != QImage::Format_ARGB32_Premultiplied)
            frame_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&frame_);
        UIRenderer::paintWindow(p, window, scale);
        region = QRegion(frame_.rect());
    } else if (!region.isEmpty()) {
        // A rectangle at a time: under a clip of several, every fill and image is blended span by
        // span, which Qt splits over its thread pool. Many small ones are painted as one.
        if (region.rectCount() > kMostPartialRects)
            region = QRegion(region.boundingRect());
        QPainter p(&frame_);
        for (const QRect &r : region) {
            p.setClipRect(r);
            UIRenderer::paintWindow(p, window, scale);
        }
    }
    // A tree that cannot be bounded everywhere gives no partial frames until it can.
    full_ = !record(root, scale);
    return region;
}
