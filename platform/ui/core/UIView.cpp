#include "UIView.h"

#include "AnimationContext.h"
#include "NSLayoutConstraint.h"
#include "UIGestureRecognizer.h"
#include "UIDisplay.h"
#include "UIGraphics.h"
#include "UIScreen.h"
#include "UIWindow.h"

#include <algorithm>

UIView::UIView(const CGRect &frame) : pendingFrame_(frame) {}

UIView::~UIView()
{
    for (auto &s : subviews_)
        if (s->superview_ == this)
            s->superview_ = nullptr;
    if (layer_)
        layer_->setDelegateView(nullptr);
    for (auto &c : constraints_)
        if (c->owner() == this)
            c->setOwner(nullptr);
}

const CALayer::Ptr &UIView::layer() const
{
    if (!layer_) {
        const bool was = AnimationContext::isEnabled();
        AnimationContext::setEnabled(false);
        layer_ = layerClass().make();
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
        CGFloat left = f.origin.x, width = f.size.width, right = oldSize.width - f.maxX();
        spread(newSize.width - oldSize.width, m & UIViewAutoresizingFlexibleLeftMargin, left,
               m & UIViewAutoresizingFlexibleWidth, width, m & UIViewAutoresizingFlexibleRightMargin, right);
        CGFloat top = f.origin.y, height = f.size.height, bottom = oldSize.height - f.maxY();
        spread(newSize.height - oldSize.height, m & UIViewAutoresizingFlexibleTopMargin, top,
               m & UIViewAutoresizingFlexibleHeight, height, m & UIViewAutoresizingFlexibleBottomMargin, bottom);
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
    for (const UIView *v = this; v; v = v->superview_)
        if (v->tintColor_)
            return *v->tintColor_;
    return UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
}

void UIView::setTintColor(const std::optional<UIColor> &color)
{
    tintColor_ = color;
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

// Hierarchy -------------------------------------------------------------------------------------

UIView::Ptr UIView::superview() const
{
    return superview_ ? std::static_pointer_cast<UIView>(superview_->shared_from_this()) : nullptr;
}

std::shared_ptr<UIWindow> UIView::window() const
{
    return window_ ? std::static_pointer_cast<UIWindow>(window_->shared_from_this()) : nullptr;
}

void UIView::addSubview(const Ptr &view)
{
    insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const Ptr &view, size_t index)
{
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    attachSubview(view, index);
}

void UIView::insertSubviewBelow(const Ptr &view, const Ptr &sibling)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    size_t index = it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin());
    if (view && view->superview_ == this) {
        auto cur = std::find(subviews_.begin(), subviews_.end(), view);
        if (cur - subviews_.begin() < long(index))
            --index;
    }
    insertSubview(view, index);
}

void UIView::insertSubviewAbove(const Ptr &view, const Ptr &sibling)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    size_t index = it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1;
    if (view && view->superview_ == this) {
        auto cur = std::find(subviews_.begin(), subviews_.end(), view);
        if (cur - subviews_.begin() < long(index))
            --index;
    }
    insertSubview(view, index);
}

void UIView::attachSubview(const Ptr &view, size_t index)
{
    Ptr keep = view;
    UIWindow *newWindow = window_;
    if (keep->superview_ == this) {
        // Moving within the same superview: no move callbacks, only the order changes.
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    } else {
        keep->willMoveToSuperview(this);
        if (keep->superview_)
            keep->removeFromSuperview();
        if (keep->window_ != newWindow)
            keep->moveToWindow(newWindow);
        keep->superview_ = this;
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + long(index), keep);
    if (index + 1 < subviews_.size())
        layer()->insertSublayerBelow(keep->layer(), subviews_[index + 1]->layer());
    else
        layer()->addSublayer(keep->layer());
    keep->didMoveToSuperview();
    didAddSubview(keep.get());
    keep->setNeedsLayout();
    setNeedsLayout();
}

void UIView::moveToWindow(UIWindow *window)
{
    std::function<void(UIView &)> will = [&](UIView &v) {
        v.willMoveToWindow(window);
        for (auto &s : std::vector<Ptr>(v.subviews_))
            will(*s);
    };
    std::function<void(UIView &)> did = [&](UIView &v) {
        v.window_ = window;
        v.didMoveToWindow();
        for (auto &s : std::vector<Ptr>(v.subviews_))
            did(*s);
    };
    will(*this);
    did(*this);
}

void UIView::removeFromSuperview()
{
    UIView *sup = superview_;
    if (!sup)
        return;
    Ptr keep = std::static_pointer_cast<UIView>(shared_from_this());
    if (auto first = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder()))
        if (first.get() == this || first->isDescendantOfView(this))
            first->resignFirstResponder();
    sup->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (window_)
        moveToWindow(nullptr);
    auto &list = sup->subviews_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    layer()->removeFromSuperlayer();
    superview_ = nullptr;
    didMoveToSuperview();
    sup->setNeedsLayout();
}

void UIView::bringSubviewToFront(const Ptr &view)
{
    if (view && view->superview_ == this)
        attachSubview(view, subviews_.size());
}

void UIView::sendSubviewToBack(const Ptr &view)
{
    if (view && view->superview_ == this)
        attachSubview(view, 0);
}

void UIView::exchangeSubviews(size_t a, size_t b)
{
    if (a >= subviews_.size() || b >= subviews_.size() || a == b)
        return;
    if (a > b)
        std::swap(a, b);
    Ptr va = subviews_[a], vb = subviews_[b];
    attachSubview(vb, a);
    attachSubview(va, b);
}

UIView::Ptr UIView::viewWithTag(int tag)
{
    if (tag_ == tag)
        return std::static_pointer_cast<UIView>(shared_from_this());
    for (auto &s : subviews_)
        if (auto found = s->viewWithTag(tag))
            return found;
    return nullptr;
}

bool UIView::isDescendantOfView(const UIView *view) const
{
    for (const UIView *v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

// Layout ----------------------------------------------------------------------------------------

void UIView::layoutSubviews() {}

void UIView::setNeedsLayout()
{
    // Views start out needing layout, so the pass is asked for even when the flag is already set.
    if (window_)
        UIWindow::scheduleLayoutPass();
    if (needsLayout_)
        return;
    needsLayout_ = true;
    UIDisplay::setNeedsRedraw();
}

void UIView::layoutIfNeeded()
{
    // Pending layout above this view comes first: it may change this view's size.
    UIView *top = this;
    for (UIView *v = superview_; v; v = v->superview_)
        if (v->needsLayout_)
            top = v;
    std::function<void(UIView &)> pass = [&](UIView &v) {
        if (v.needsLayout_) {
            v.needsLayout_ = false;
            applyLayoutConstraints(v);
            v.layoutSubviews();
            v.needsLayout_ = false;
        }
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
    const CGSize s = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = s;
    setFrame(f);
}

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint> &c)
{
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
    layer()->setNeedsDisplay();
}

void UIView::drawRect(const CGRect &) {}

void UIView::displayLayer()
{
    const CGRect b = bounds();
    if (b.width() < 0.5 || b.height() < 0.5) {
        if (contentsFromDrawing_)
            layer()->setContents(nullptr);
        return;
    }
    CGContext context(b.size, false, UIScreen::mainScreen().scale());
    UIGraphicsPushContext(&context);
    drawRect({CGPointZero, b.size});
    UIGraphicsPopContext();
    if (context.wasUsed()) {
        layer()->setContents(context.makeImage());
        contentsFromDrawing_ = true;
    } else if (contentsFromDrawing_) {
        layer()->setContents(nullptr);
        contentsFromDrawing_ = false;
    }
}

// Touches ---------------------------------------------------------------------------------------

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, const UIEvent *event)
{
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01 || !pointInside(point, event))
        return nullptr;
    const std::vector<Ptr> subs = subviews_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const CGPoint p = (*it)->convertPointFromView(point, this);
        if (auto hit = (*it)->hitTest(p, event))
            return hit;
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

bool UIView::pointInside(CGPoint point, const UIEvent *) const
{
    return bounds().contains(point);
}

namespace {
// This view's coordinates to its superview's (model values).
QTransform toSuperview(const UIView &v)
{
    const CALayer &l = *v.layer();
    const CGRect b = l.bounds();
    const CGPoint a = l.anchorPoint();
    QTransform m = QTransform::fromTranslate(-b.origin.x - a.x * b.size.width, -b.origin.y - a.y * b.size.height);
    if (!CATransform3DIsIdentity(l.transform()))
        m *= CATransform3DToQTransform(l.transform());
    m *= QTransform::fromTranslate(l.position().x, l.position().y);
    return m;
}

// This view's coordinates to the root of its tree.
QTransform toRoot(const UIView &v)
{
    QTransform m;
    for (const UIView *cur = &v; cur->superview(); cur = cur->superview().get())
        m *= toSuperview(*cur);
    return m;
}

CGPoint map(const QTransform &m, CGPoint p)
{
    return CGPoint::fromQt(m.map(p.toQt()));
}
} // namespace

CGPoint UIView::convertPointToView(CGPoint point, const UIView *view) const
{
    CGPoint root = map(toRoot(*this), point);
    if (!view)
        return root;
    return map(toRoot(*view).inverted(), root);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView *view) const
{
    if (view && view->superview_ == nullptr && superview_ == view)
        return map(toSuperview(*this).inverted(), point);
    if (view && superview_ == view)
        return map(toSuperview(*this).inverted(), point);
    CGPoint root = view ? map(toRoot(*view), point) : point;
    return map(toRoot(*this).inverted(), root);
}

CGRect UIView::convertRectToView(const CGRect &rect, const UIView *view) const
{
    QTransform m = toRoot(*this);
    if (view)
        m *= toRoot(*view).inverted();
    return CGRect::fromQt(m.mapRect(rect.toQt()));
}

CGRect UIView::convertRectFromView(const CGRect &rect, const UIView *view) const
{
    QTransform m = view ? toRoot(*view) : QTransform();
    m *= toRoot(*this).inverted();
    return CGRect::fromQt(m.mapRect(rect.toQt()));
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &g)
{
    if (!g)
        return;
    g->setView(std::static_pointer_cast<UIView>(shared_from_this()));
    gestures_.push_back(g);
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &g)
{
    auto it = std::find(gestures_.begin(), gestures_.end(), g);
    if (it == gestures_.end())
        return;
    (*it)->setView({});
    gestures_.erase(it);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    if (auto owner = owner_.lock())
        return owner;
    return superview();
}

bool UIView::endEditing(bool)
{
    auto first = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    if (!first || !first->isDescendantOfView(this))
        return true;
    return first->resignFirstResponder();
}
