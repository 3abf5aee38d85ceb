/*
 * Implements geometry, appearance, layout and own drawing for the view tree, keeping geometry and
 * look in a lazily created CALayer. Size changes from setFrame or setBounds go through
 * sizeChanged, which marks layout, may mark display and resizes subviews by their autoresizing
 * masks. setNeedsLayout flags a view and schedules a window pass. layoutIfNeeded later walks down
 * from the highest dirty ancestor, applying constraints and then layoutSubviews. displayLayer runs
 * drawRect into a bitmap at the main screen's scale and installs the result as the layer's
 * contents.
 */
#include "UIView.h"

#include "AnimationContext.h"
#include "NSLayoutConstraint.h"
#include "UIGestureRecognizer.h"
#include "UIDisplay.h"
#include "UIGraphics.h"
#include "UIScreen.h"
#include "UIWindow.h"
#include "platform/foundation/Assert.h"

#include <algorithm>

// The frame is held until the layer exists, because creating the layer here would call the virtual
// layerClass before a subclass is fully constructed.
UIView::UIView(const CGRect &frame) : pendingFrame_(frame) {}

UIView::~UIView()
{
    // Only subviews still pointing back at this view are detached; a subview already moved
    // elsewhere keeps its new superview.
    for (auto &s : subviews_) {
        if (s->superview_ != this)
            continue;
        s->superview_ = nullptr;
        // Subviews that outlive their window (held elsewhere) must not keep pointing at it.
        if (s->window_)
            s->moveToWindow(nullptr);
    }
    if (layer_)
        layer_->setDelegateView(nullptr);
    for (auto &c : constraints_)
        if (c->owner() == this)
            c->setOwner(nullptr);
}

const CALayer::Ptr &UIView::layer() const
{
    if (!layer_) {
        // Animations are off while the layer takes its first frame, so a new view does not animate
        // in from zero; the caller's setting is restored afterwards.
        const bool was = AnimationContext::isEnabled();
        AnimationContext::setEnabled(false);
        layer_ = layerClass().make();
        // The layer gets a raw back-pointer, which the destructor clears.
        layer_->setDelegateView(const_cast<UIView *>(this));
        layer_->setFrame(pendingFrame_);
        layer_->setNeedsDisplay();
        AnimationContext::setEnabled(was);
    }
    return layer_;
}

// Geometry --------------------------------------------------------------------------------------

CGRect UIView::frame() const
{
    return layer()->frame();
}

void UIView::setFrame(const CGRect &frame)
{
    // Bounds sizes are compared rather than frames, so a pure move triggers neither layout nor
    // autoresizing.
    const CGSize old = layer()->bounds().size;
    layer()->setFrame(frame);
    if (!(old == layer()->bounds().size))
        sizeChanged(old);
}

CGRect UIView::bounds() const
{
    return layer()->bounds();
}

void UIView::setBounds(const CGRect &bounds)
{
    const CGSize old = layer()->bounds().size;
    layer()->setBounds(bounds);
    if (!(old == layer()->bounds().size))
        sizeChanged(old);
}

CGPoint UIView::center() const
{
    const CGRect f = frame();
    return {f.midX(), f.midY()};
}

void UIView::setCenter(CGPoint c)
{
    const CALayer::Ptr &l = layer();
    const CGSize s = l->bounds().size;
    // Position is where the anchor point sits, so the center is shifted by the anchor's offset
    // from the middle. With anchor (0,0) and size 100x40, center (50,20) gives position (0,0).
    l->setPosition({c.x + (l->anchorPoint().x - 0.5) * s.width, c.y + (l->anchorPoint().y - 0.5) * s.height});
}

CGAffineTransform UIView::transform() const
{
    return CATransform3DGetAffineTransform(layer()->transform());
}

void UIView::setTransform(const CGAffineTransform &t)
{
    layer()->setTransform(CATransform3DMakeAffineTransform(t));
}

void UIView::sizeChanged(CGSize oldSize)
{
    setNeedsLayout();
    if (contentMode_ == UIViewContentMode::redraw)
        setNeedsDisplay();
    if (autoresizesSubviews_)
        applyAutoresizing(oldSize, bounds().size);
}

namespace {
// Spreads delta over the flexible parts in proportion to their sizes (equally when all are 0).
void spread(CGFloat delta, bool f0, CGFloat &a, bool f1, CGFloat &b, bool f2, CGFloat &c)
{
    // Example: a delta of 30 with flexible width 100 and right margin 50 gives a total of 150, so
    // width grows by 20 and right by 10. When every flexible part is 0, each gets delta/n.
    const CGFloat total = (f0 ? a : 0) + (f1 ? b : 0) + (f2 ? c : 0);
    const int n = int(f0) + int(f1) + int(f2);
    if (n == 0)
        return;
    auto share = [&](bool f, CGFloat v) { return !f ? 0 : total > 0 ? delta * v / total : delta / n; };
    const CGFloat da = share(f0, a), db = share(f1, b), dc = share(f2, c);
    a += da;
    b += db;
    c += dc;
}
} // namespace

void UIView::applyAutoresizing(CGSize oldSize, CGSize newSize)
{
    for (auto &v : subviews_) {
        const unsigned m = v->autoresizingMask_;
        if (m == UIViewAutoresizingNone)
            continue;
        CGRect f = v->frame();
        // Right and bottom margins are measured against the old size. When any part is flexible,
        // left plus width plus right ends up equal to the new width, while fixed parts keep their
        // values.
        CGFloat left = f.origin.x, width = f.size.width, right = oldSize.width - f.maxX();
        spread(newSize.width - oldSize.width, m & UIViewAutoresizingFlexibleLeftMargin, left,
               m & UIViewAutoresizingFlexibleWidth, width, m & UIViewAutoresizingFlexibleRightMargin, right);
        CGFloat top = f.origin.y, height = f.size.height, bottom = oldSize.height - f.maxY();
        spread(newSize.height - oldSize.height, m & UIViewAutoresizingFlexibleTopMargin, top,
               m & UIViewAutoresizingFlexibleHeight, height, m & UIViewAutoresizingFlexibleBottomMargin, bottom);
        // Negative sizes from shrinking are clamped to 0; right and bottom only absorb their share
        // and are not stored.
        v->setFrame({{left, top}, {std::max<CGFloat>(0, width), std::max<CGFloat>(0, height)}});
    }
}

// Look ------------------------------------------------------------------------------------------

bool UIView::isHidden() const
{
    return layer()->isHidden();
}

void UIView::setHidden(bool hidden)
{
    layer()->setHidden(hidden);
}

CGFloat UIView::alpha() const
{
    return layer()->opacity();
}

void UIView::setAlpha(CGFloat alpha)
{
    layer()->setOpacity(float(alpha));
}

void UIView::setBackgroundColor(const std::optional<UIColor> &color)
{
    backgroundColor_ = color;
    layer()->setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
}

UIColor UIView::tintColor() const
{
    // Walks raw superview pointers; the fallback is the system blue (0, 122/255, 1).
    for (const UIView *v = this; v; v = v->superview_)
        if (v->tintColor_)
            return *v->tintColor_;
    return UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
}

void UIView::setTintColor(const std::optional<UIColor> &color)
{
    tintColor_ = color;
    // Recursion skips subviews with their own tint, because those still resolve to it and their
    // descendants are unaffected.
    std::function<void(UIView &)> notify = [&](UIView &v) {
        v.tintColorDidChange();
        for (auto &s : v.subviews_)
            if (!s->tintColor_)
                notify(*s);
    };
    notify(*this);
}

bool UIView::clipsToBounds() const
{
    return layer()->masksToBounds();
}

void UIView::setClipsToBounds(bool clips)
{
    layer()->setMasksToBounds(clips);
}

void UIView::setContentMode(UIViewContentMode mode)
{
    contentMode_ = mode;
    layer()->setContentsGravity(mode);
}

void UIView::setLayoutMargins(const UIEdgeInsets &m)
{
    layoutMargins_ = m;
    setNeedsLayout();
}

// Layout ----------------------------------------------------------------------------------------

void UIView::layoutSubviews() {}

void UIView::setNeedsLayout()
{
    MIRVO_ASSERT_MAIN_THREAD();
    // Views start out needing layout, so the pass is asked for even when the flag is already set.
    if (window_)
        UIWindow::scheduleLayoutPass();
    if (needsLayout_)
        return;
    // A redraw is requested only when the view goes from clean to dirty.
    needsLayout_ = true;
    UIDisplay::setNeedsRedraw();
}

void UIView::layoutIfNeeded()
{
    // Pending layout above this view comes first: it may change this view's size.
    UIView *top = this;
    // Picks the highest dirty ancestor, not the nearest, and passes over clean views in between.
    for (UIView *v = superview_; v; v = v->superview_)
        if (v->needsLayout_)
            top = v;
    std::function<void(UIView &)> pass = [&](UIView &v) {
        if (v.needsLayout_) {
            // The flag is cleared before and again after, so a setNeedsLayout this view makes on
            // itself during its own layout is discarded instead of leaving it dirty.
            v.needsLayout_ = false;
            applyLayoutConstraints(v);
            v.layoutSubviews();
            v.needsLayout_ = false;
        }
        // Iterates over a copy, so layoutSubviews can add or remove subviews without invalidating
        // the loop.
        for (auto &s : std::vector<Ptr>(v.subviews_))
            pass(*s);
    };
    pass(*top);
}

void UIView::layoutTreeIfNeeded()
{
    UIView *root = this;
    while (root->superview_)
        root = root->superview_;
    root->layoutIfNeeded();
}

CGSize UIView::sizeThatFits(CGSize) const
{
    return bounds().size;
}

void UIView::sizeToFit()
{
    // The base sizeThatFits returns the current size, so sizeToFit changes nothing unless it is
    // overridden; the origin is kept.
    const CGSize s = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = s;
    setFrame(f);
}

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint> &c)
{
    // Null and duplicate constraints are ignored.
    if (!c || std::find(constraints_.begin(), constraints_.end(), c) != constraints_.end())
        return;
    constraints_.push_back(c);
    c->setOwner(this);
    setNeedsLayout();
}

void UIView::removeConstraint(const std::shared_ptr<NSLayoutConstraint> &c)
{
    auto it = std::find(constraints_.begin(), constraints_.end(), c);
    if (it == constraints_.end())
        return;
    (*it)->setOwner(nullptr);
    constraints_.erase(it);
    setNeedsLayout();
}

// Drawing ---------------------------------------------------------------------------------------

void UIView::setNeedsDisplay()
{
    MIRVO_ASSERT_MAIN_THREAD();
    layer()->setNeedsDisplay();
}

void UIView::drawRect(const CGRect &) {}

void UIView::displayLayer()
{
    const CGRect b = bounds();
    // Bounds under half a point skip drawing. Contents from earlier drawing are dropped, but
    // contents set on the layer directly are left alone.
    if (b.width() < 0.5 || b.height() < 0.5) {
        if (contentsFromDrawing_)
            layer()->setContents(nullptr);
        return;
    }
    CGContext context(b.size, false, UIScreen::mainScreen().scale());
    UIGraphicsPushContext(&context);
    drawRect({CGPointZero, b.size});
    UIGraphicsPopContext();
    // If drawRect drew nothing, only contents this view produced are cleared, so contents assigned
    // to the layer by other code survive.
    if (context.wasUsed()) {
        layer()->setContents(context.takeImage());
        contentsFromDrawing_ = true;
    } else if (contentsFromDrawing_) {
        layer()->setContents(nullptr);
        contentsFromDrawing_ = false;
    }
}
