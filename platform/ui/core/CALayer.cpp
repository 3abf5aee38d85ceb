/*
 * Holds a layer's model properties and its sublayer tree, turns property changes made inside an
 * open animation block into LayerAnimation entries, and reports each change to UIDisplay for a
 * repaint. Setters write the model value at once. The presentation getters replay the newest
 * animation per key against the main run loop's clock, and presentationLayer copies those values
 * into a detached layer through the virtual makeCopy. The tree keeps strong sublayer pointers
 * downward and a raw superlayer pointer upward, and attach and removeFromSuperlayer keep the two
 * in step. CAGradientLayer paints its gradient into a cached device-pixel image and then blits it.
 */
#include "CALayer.h"

#include "AnimationContext.h"
#include "UIDisplay.h"
#include "UIView.h"
#include "platform/foundation/RunLoop.h"

#include <QPainter>

#include <algorithm>

namespace {
double now()
{
    return NSRunLoop::mainRunLoop().now();
}
} // namespace

CALayer::CALayer() = default;

CALayer::~CALayer()
{
    // The display is told first. Then each sublayer's back pointer is cleared, because other
    // owners can keep a sublayer alive after its raw superlayer pointer would dangle.
    UIDisplay::layerGone(this);
    for (auto &s : sublayers_)
        s->superlayer_ = nullptr;
}

CALayerClass CALayer::layerClass()
{
    return {"CALayer", [] { return std::make_shared<CALayer>(); }};
}

void CALayer::changed()
{
    UIDisplay::layerChanged(this);
}

// Animatable setters: inside an animation block the change is animated from what is on screen.
#define MIRVO_ANIMATE(KEY, PRESENT, NEWVALUE)                                                     \
    do {                                                                                           \
        if (auto *ctx = AnimationContext::current()) {                                             \
            LayerAnimation a;                                                                      \
            a.key = LayerAnimation::Key::KEY;                                                      \
            a.from = LayerAnimation::Value(PRESENT);                                               \
            a.to = LayerAnimation::Value(NEWVALUE);                                                \
            a.begin = now() + ctx->delay;                                                          \
            a.duration = ctx->duration;                                                            \
            a.curve = ctx->curve;                                                                  \
            addAnimation(a);                                                                       \
            ctx->animatedSomething = true;                                                         \
            ctx->latestEnd = std::max(ctx->latestEnd, a.begin + a.duration);                       \
        } else {                                                                                   \
            std::erase_if(animations_, [](const LayerAnimation &x) {                               \
                return x.key == LayerAnimation::Key::KEY;                                          \
            });                                                                                    \
        }                                                                                          \
    } while (0)

void CALayer::setBounds(const CGRect &b)
{
    // Inside an animation block even an unchanged value goes through, so an in-flight bounds
    // animation is replaced by one running from the on-screen value to the model value; outside a
    // block an equal value does nothing.
    if (b == bounds_ && !AnimationContext::current())
        return;
    // Outside a block the macro only drops any bounds animation, so the new value shows at once.
    MIRVO_ANIMATE(bounds, presentationBounds(), b);
    bounds_ = b;
    changed();
}

void CALayer::setPosition(CGPoint p)
{
    if (p == position_ && !AnimationContext::current())
        return;
    MIRVO_ANIMATE(position, presentationPosition(), p);
    position_ = p;
    changed();
}

void CALayer::setAnchorPoint(CGPoint p)
{
    // The anchor is not animated, and the position stays fixed, so the frame moves: with position
    // x 60 and width 100, an anchor x of 0.5 gives frame x 10, while 0 gives 60.
    anchorPoint_ = p;
    changed();
}

CGRect CALayer::frame() const
{
    // Example: position (60,45), anchor (0.5,0.5) and size 100×50 give origin (10,20).
    return {{position_.x - anchorPoint_.x * bounds_.size.width,
             position_.y - anchorPoint_.y * bounds_.size.height},
            bounds_.size};
}

void CALayer::setFrame(const CGRect &f)
{
    // The bounds origin is kept; only the size comes from the frame, made non-negative.
    CGRect b = bounds_;
    b.size = {std::abs(f.size.width), std::abs(f.size.height)};
    setBounds(b);
    // The position is the frame origin plus the anchor's share of the size, which inverts frame():
    // frame (10,20,100,50) with anchor (0.5,0.5) gives (60,45).
    setPosition({f.minX() + anchorPoint_.x * b.size.width, f.minY() + anchorPoint_.y * b.size.height});
}

void CALayer::setTransform(const CATransform3D &t)
{
    if (t == transform_ && !AnimationContext::current())
        return;
    MIRVO_ANIMATE(transform, presentationTransform(), t);
    transform_ = t;
    changed();
}

void CALayer::setOpacity(float o)
{
    // The value is clamped first, so the equality check and any animation use the value actually
    // stored; for example, 1.5 becomes 1.
    o = std::clamp(o, 0.0f, 1.0f);
    if (o == opacity_ && !AnimationContext::current())
        return;
    MIRVO_ANIMATE(opacity, double(presentationOpacity()), double(o));
    opacity_ = o;
    changed();
}

void CALayer::setHidden(bool h)
{
    hidden_ = h;
    changed();
}

void CALayer::setBackgroundColor(const std::optional<CGColor> &c)
{
    if (AnimationContext::current()) {
        // A missing colour counts as transparent black at either end, so fading from or to no
        // background animates the alpha.
        const QColor from = presentationBackgroundColor().value_or(CGColor{QColor(0, 0, 0, 0)}).color;
        const QColor to = c.value_or(CGColor{QColor(0, 0, 0, 0)}).color;
        MIRVO_ANIMATE(backgroundColor, from, to);
    } else {
        // Outside a block only the macro's erasing branch runs, so these two colours are never
        // read.
        MIRVO_ANIMATE(backgroundColor, QColor(), QColor());
    }
    backgroundColor_ = c;
    changed();
}

#undef MIRVO_ANIMATE

CALayer::Ptr CALayer::superlayer() const
{
    // The superlayer is held by raw pointer, and shared_from_this turns it back into a shared
    // pointer.
    return superlayer_ ? superlayer_->shared_from_this() : nullptr;
}

void CALayer::attach(const Ptr &layer, size_t index)
{
    if (!layer || layer.get() == this)
        return;
    // A strong copy keeps the layer alive while it is erased from its old superlayer's list, which
    // may hold its last owner.
    auto keep = layer;
    if (layer->superlayer_)
        layer->removeFromSuperlayer();
    // An index past the end appends: index 10 with 3 sublayers inserts at 3.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + long(index), keep);
    keep->superlayer_ = this;
    changed();
}

void CALayer::addSublayer(const Ptr &layer)
{
    attach(layer, sublayers_.size());
}

void CALayer::insertSublayer(const Ptr &layer, size_t index)
{
    attach(layer, index);
}

void CALayer::insertSublayerBelow(const Ptr &layer, const Ptr &sibling)
{
    if (layer == sibling)
        return;
    auto keep = layer;
    // A layer already under this one is taken out first, so the sibling's index is read from the
    // list without it. An unknown sibling puts the layer at the bottom (index 0).
    if (keep && keep->superlayer_ == this)
        keep->removeFromSuperlayer();
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    attach(keep, it == sublayers_.end() ? 0 : size_t(it - sublayers_.begin()));
}

void CALayer::insertSublayerAbove(const Ptr &layer, const Ptr &sibling)
{
    if (layer == sibling)
        return;
    auto keep = layer;
    // As with insertSublayerBelow, the layer is removed before the sibling is looked up. An
    // unknown sibling puts the layer on top.
    if (keep && keep->superlayer_ == this)
        keep->removeFromSuperlayer();
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    attach(keep, it == sublayers_.end() ? sublayers_.size() : size_t(it - sublayers_.begin()) + 1);
}

void CALayer::removeFromSuperlayer()
{
    if (!superlayer_)
        return;
    // The strong reference keeps this layer alive while its superlayer's list, possibly its only
    // owner, erases it.
    auto keep = shared_from_this();
    auto &list = superlayer_->sublayers_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    superlayer_ = nullptr;
    changed();
}

void CALayer::setNeedsDisplay()
{
    // Only the first call reports a change; later calls wait on the same pending display.
    if (needsDisplay_)
        return;
    needsDisplay_ = true;
    changed();
}

void CALayer::displayIfNeeded()
{
    if (!needsDisplay_)
        return;
    // Without a backing view the request is simply cleared.
    if (view_)
        view_->displayLayer();
    needsDisplay_ = false;
}

void CALayer::addAnimation(LayerAnimation animation)
{
    // Animations for the same key that begin no later are replaced, but one that starts later
    // (from a longer delay) is kept. For example, an existing begin of 5 and a new begin of 3
    // leave both, and presentation reads the one pushed last.
    std::erase_if(animations_, [&](const LayerAnimation &a) {
        return a.key == animation.key && a.begin <= animation.begin;
    });
    // The end time is reported so the display keeps redrawing at least until then.
    UIDisplay::noteAnimating(animation.begin + animation.duration);
    animations_.push_back(std::move(animation));
}

void CALayer::dropFinishedAnimations(double t)
{
    // An animation goes once t reaches begin + duration; begin 2 with duration 0.3 goes at 2.3.
    // Its model value is already in place.
    std::erase_if(animations_, [t](const LayerAnimation &a) { return t >= a.begin + a.duration; });
}

void CALayer::removeAllAnimations()
{
    animations_.clear();
    changed();
}

namespace {
template <class T>
T presented(const std::vector<LayerAnimation> &anims, LayerAnimation::Key key, const T &model)
{
    // The last matching entry in the list wins.
    const LayerAnimation *last = nullptr;
    for (const auto &a : anims)
        if (a.key == key)
            last = &a;
    if (!last)
        return model;
    const double t = NSRunLoop::mainRunLoop().now();
    // A finished animation yields the model value, which the setter already stored.
    if (t >= last->begin + last->duration)
        return model;
    auto v = last->valueAt(t);
    // If the variant holds another type, the model value is used instead.
    if (auto *p = std::get_if<T>(&v))
        return *p;
    return model;
}
} // namespace

CGRect CALayer::presentationBounds() const
{
    return presented(animations_, LayerAnimation::Key::bounds, bounds_);
}

CGPoint CALayer::presentationPosition() const
{
    return presented(animations_, LayerAnimation::Key::position, position_);
}

float CALayer::presentationOpacity() const
{
    return float(presented(animations_, LayerAnimation::Key::opacity, double(opacity_)));
}

CATransform3D CALayer::presentationTransform() const
{
    return presented(animations_, LayerAnimation::Key::transform, transform_);
}

std::optional<CGColor> CALayer::presentationBackgroundColor() const
{
    // Without a colour animation the optional is returned as stored, which keeps "no background"
    // distinct from transparent black. With an animation, the result is always a colour.
    bool animating = false;
    for (const auto &a : animations_)
        animating = animating || a.key == LayerAnimation::Key::backgroundColor;
    if (!animating)
        return backgroundColor_;
    const QColor model = backgroundColor_.value_or(CGColor{QColor(0, 0, 0, 0)}).color;
    return CGColor{presented(animations_, LayerAnimation::Key::backgroundColor, model)};
}

void CALayer::copyBaseInto(CALayer &o) const
{
    // Animatable properties are copied as presented and the rest as modelled. Sublayers, mask,
    // view and animations are not copied.
    o.bounds_ = presentationBounds();
    o.position_ = presentationPosition();
    o.anchorPoint_ = anchorPoint_;
    o.zPosition_ = zPosition_;
    o.transform_ = presentationTransform();
    o.opacity_ = presentationOpacity();
    o.hidden_ = hidden_;
    o.backgroundColor_ = presentationBackgroundColor();
    o.cornerRadius_ = cornerRadius_;
    o.masksToBounds_ = masksToBounds_;
    o.borderWidth_ = borderWidth_;
    o.borderColor_ = borderColor_;
    o.shadowColor_ = shadowColor_;
    o.shadowOpacity_ = shadowOpacity_;
    o.shadowOffset_ = shadowOffset_;
    o.shadowRadius_ = shadowRadius_;
    o.shadowPath_ = shadowPath_;
    o.contents_ = contents_;
    o.gravity_ = gravity_;
    o.contentsTint_ = contentsTint_;
    o.name_ = name_;
}

CALayer::Ptr CALayer::makeCopy() const
{
    auto copy = std::make_shared<CALayer>();
    copyBaseInto(*copy);
    return copy;
}

CALayer::Ptr CALayer::presentationLayer() const
{
    return makeCopy();
}

// Plain layers paint nothing here.
void CALayer::paintContents(QPainter &) const {}

CALayerClass CAGradientLayer::layerClass()
{
    return {"CAGradientLayer", [] { return CALayer::Ptr(std::make_shared<CAGradientLayer>()); }};
}

CALayer::Ptr CAGradientLayer::makeCopy() const
{
    // The gradient's own model values are copied after the base ones; the paint cache stays empty.
    auto copy = std::make_shared<CAGradientLayer>();
    copyBaseInto(*copy);
    copy->colors_ = colors_;
    copy->locations_ = locations_;
    copy->startPoint_ = startPoint_;
    copy->endPoint_ = endPoint_;
    return copy;
}

QLinearGradient CAGradientLayer::gradient() const
{
    const CGRect b = bounds();
    // Start and end are unit-square points mapped into the bounds. With bounds (0,0,100,50) and
    // the defaults (0.5,0) and (0.5,1), the gradient runs from (50,0) to (50,50).
    const QPointF start(b.origin.x + startPoint_.x * b.size.width, b.origin.y + startPoint_.y * b.size.height);
    const QPointF end(b.origin.x + endPoint_.x * b.size.width, b.origin.y + endPoint_.y * b.size.height);
    QLinearGradient g(start, end);
    const size_t n = colors_.size();
    // Locations are used only when there is one per colour (the platform ignores them otherwise).
    const bool useLocations = locations_.size() == n;
    for (size_t i = 0; i < n; ++i) {
        // Without usable locations the colours are spread evenly: three colours sit at 0, 0.5 and
        // 1, and a single colour sits at 0.
        double at = useLocations ? locations_[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
        g.setColorAt(std::clamp(at, 0.0, 1.0), colors_[i].color);
    }
    // Pad spread extends the end colours beyond the start and end points.
    g.setSpread(QGradient::PadSpread);
    return g;
}

void CAGradientLayer::paintContents(QPainter &painter) const
{
    if (colors_.empty())
        return;
    const CGRect b = bounds();
    const QTransform t = painter.worldTransform();
    // Under rotation or shear the gradient is filled as it stands.
    if (t.type() > QTransform::TxScale) {
        painter.fillRect(b.toQt(), QBrush(gradient()));
        return;
    }
    const QRectF onDevice = t.mapRect(b.toQt());
    // toAlignedRect rounds outward to whole pixels, so a span from x 10.5 to 110.5 becomes pixels
    // 10 to 111, which is 101 wide.
    const QRect aligned = onDevice.toAlignedRect();
    const QSize pixels = aligned.size();
    if (pixels.isEmpty())
        return;
    // The cached image is reused only when its pixel size and every input to the gradient are
    // unchanged.
    const bool same = painted_.pixels == pixels && painted_.bounds == b && painted_.colors == colors_
                      && painted_.locations == locations_ && painted_.startPoint == startPoint_
                      && painted_.endPoint == endPoint_;
    if (!same) {
        // The gradient covers every pixel and is written as it is (no blending), so the image
        // needs no clearing first.
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        QPainter ip(&image);
        ip.setCompositionMode(QPainter::CompositionMode_Source);
        // This maps layer points onto image pixels; for example, bounds of 100×50 points drawn
        // into 200×100 pixels scale by 2 each way.
        ip.scale(pixels.width() / b.size.width, pixels.height() / b.size.height);
        ip.translate(-b.origin.x, -b.origin.y);
        ip.fillRect(b.toQt(), QBrush(gradient()));
        ip.end();
        painted_ = {colors_, locations_, startPoint_, endPoint_, b, pixels, std::move(image)};
    }
    // Drawn pixel for pixel, unfiltered: a scaled or smooth draw is blended span by span over Qt's
    // thread pool, a hand-off (and a wait behind image decoding) on every frame.
    painter.save();
    painter.resetTransform();
    // Clipping to the exact device rect stops the outward-rounded image from covering partial
    // pixels beyond the layer.
    painter.setClipRect(onDevice, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(aligned.topLeft(), painted_.image);
    painter.restore();
}
