/*
 * Keeps three structures in step: the subview list, the superview and window back-pointers, and
 * the layer tree. attachSubview is the single path for both inserting and reordering, and
 * removeFromSuperview is the path out. moveToWindow pushes the window pointer down a whole subtree
 * in two passes. Point and rect conversion compose per-view transforms built from layer geometry
 * up to the tree's root, and hitTest uses them level by level to find the frontmost view under a
 * point. Views also hold their gesture recognizers and link the responder chain through an owner
 * or the superview.
 */
#include "UIView.h"

#include "UIGestureRecognizer.h"
#include "UIWindow.h"
#include "platform/foundation/Assert.h"

#include <algorithm>
#include <functional>

// The tree (subviews, superview, window) and touches (hit-testing, coordinate conversion) of
// UIView; geometry, look, layout and drawing are in UIView.cpp.

// Hierarchy -------------------------------------------------------------------------------------

UIView::Ptr UIView::superview() const
{
    // superview_ is a raw back-pointer, and shared_from_this requires the superview to be owned by
    // a shared_ptr.
    return superview_ ? std::static_pointer_cast<UIView>(superview_->shared_from_this()) : nullptr;
}

std::shared_ptr<UIWindow> UIView::window() const
{
    return window_ ? std::static_pointer_cast<UIWindow>(window_->shared_from_this()) : nullptr;
}

void UIView::addSubview(const Ptr &view)
{
    MIRVO_ASSERT_MAIN_THREAD();
    // Inserting at the current size appends the view, making it frontmost.
    insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const Ptr &view, size_t index)
{
    // Rejects a null view, the view itself, and any ancestor of this view, any of which would make
    // a cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    attachSubview(view, index);
}

void UIView::insertSubviewBelow(const Ptr &view, const Ptr &sibling)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not a subview makes this behave like addSubview.
    size_t index = it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin());
    if (view && view->superview_ == this) {
        auto cur = std::find(subviews_.begin(), subviews_.end(), view);
        // When view is already an earlier subview, erasing it shifts later indices down by one.
        // Example: with [v, a, s], inserting v below s gives index 2, which becomes 1, and after
        // the erase [a, s] it lands as [a, v, s].
        if (cur - subviews_.begin() < long(index))
            --index;
    }
    insertSubview(view, index);
}

void UIView::insertSubviewAbove(const Ptr &view, const Ptr &sibling)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // Above means one past the sibling; the same shift as in insertSubviewBelow then applies.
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
    // Holds a strong reference because removeFromSuperview below can drop the old parent's last
    // reference to the view.
    Ptr keep = view;
    UIWindow *newWindow = window_;
    if (keep->superview_ == this) {
        // Moving within the same superview: no move callbacks, only the order changes.
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    } else {
        keep->willMoveToSuperview(this);
        // Removal sends the old parent's callbacks and clears the window; the next check then
        // moves the subtree into this view's window if that differs.
        if (keep->superview_)
            keep->removeFromSuperview();
        if (keep->window_ != newWindow)
            keep->moveToWindow(newWindow);
        keep->superview_ = this;
    }
    // Clamped after the possible erase, so an index past the end appends.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + long(index), keep);
    // The layer order mirrors the subview order: the layer goes below the next sibling's layer, or
    // on top when the view is last.
    if (index + 1 < subviews_.size())
        layer()->insertSublayerBelow(keep->layer(), subviews_[index + 1]->layer());
    else
        layer()->addSublayer(keep->layer());
    // Also runs for reorders within the same superview, where willMoveToSuperview was not called.
    keep->didMoveToSuperview();
    didAddSubview(keep.get());
    keep->setNeedsLayout();
    setNeedsLayout();
}

void UIView::moveToWindow(UIWindow *window)
{
    // Every will callback in the subtree runs before any window_ changes, so all views still see
    // the old window during willMoveToWindow. Each level iterates over a copy, so callbacks that
    // change subviews do not break the loop.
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
    MIRVO_ASSERT_MAIN_THREAD();
    UIView *sup = superview_;
    if (!sup)
        return;
    // Keeps this view alive once the parent's list drops its reference.
    Ptr keep = std::static_pointer_cast<UIView>(shared_from_this());
    // A first responder inside the departing subtree resigns before it leaves the window.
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
    // Called with superview_ already null.
    didMoveToSuperview();
    sup->setNeedsLayout();
}

void UIView::bringSubviewToFront(const Ptr &view)
{
    // Goes through the same-parent path of attachSubview, so only the order and the layer order
    // change.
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
    // The copies keep both views while they are moved. Example: with [x0, x1, x2] and a=0, b=2, x2
    // goes to 0 giving [x2, x0, x1], then x0 goes to 2 giving [x2, x1, x0]. Putting the lower
    // index first is what makes this work.
    Ptr va = subviews_[a], vb = subviews_[b];
    attachSubview(vb, a);
    attachSubview(va, b);
}

UIView::Ptr UIView::viewWithTag(int tag)
{
    // Pre-order depth-first search, with the view itself first; the first match wins.
    if (tag_ == tag)
        return std::static_pointer_cast<UIView>(shared_from_this());
    for (auto &s : subviews_)
        if (auto found = s->viewWithTag(tag))
            return found;
    return nullptr;
}

bool UIView::isDescendantOfView(const UIView *view) const
{
    // The walk starts at this view, so a view counts as its own descendant.
    for (const UIView *v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

// Touches ---------------------------------------------------------------------------------------

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, const UIEvent *event)
{
    // Any of these rejects the whole subtree, so a subview lying outside its parent's bounds can
    // never be hit.
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01 || !pointInside(point, event))
        return nullptr;
    const std::vector<Ptr> subs = subviews_;
    // Walks in reverse, so the last subview, which is frontmost, wins.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const CGPoint p = (*it)->convertPointFromView(point, this);
        if (auto hit = (*it)->hitTest(p, event))
            return hit;
    }
    // No subview claimed the point, so the view itself is the hit.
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
    // Moves the anchor point to the origin. Example: bounds at (0,0) with size 100x50 and anchor
    // (0.5,0.5) map (50,25) to (0,0). With QTransform, m *= t applies t after m, so the layer
    // transform rotates or scales about the anchor, and the translation then places it at
    // position.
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
    // Stops at the root without applying the root's own transform, so root coordinates are the
    // root view's own space.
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
    // Goes through root coordinates, which means something only when both views share a root; a
    // null view yields root coordinates.
    CGPoint root = map(toRoot(*this), point);
    if (!view)
        return root;
    return map(toRoot(*view).inverted(), root);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView *view) const
{
    if (view && view->superview_ == nullptr && superview_ == view)
        return map(toSuperview(*this).inverted(), point);
    // For a direct child only one step is inverted, skipping the walk to the root; hitTest takes
    // this path at each level.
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
    // mapRect returns the bounding box of the mapped rect, so under a rotation the result is
    // larger than the input.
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
    // The view keeps a strong reference to the recognizer. Adding the same recognizer twice stores
    // it twice.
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
    // A live owner_ takes precedence over the superview in the responder chain.
    if (auto owner = owner_.lock())
        return owner;
    return superview();
}

bool UIView::endEditing(bool)
{
    auto first = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    // With no first responder, or one outside this subtree, there is nothing to end, and the
    // result is true.
    if (!first || !first->isDescendantOfView(this))
        return true;
    return first->resignFirstResponder();
}
