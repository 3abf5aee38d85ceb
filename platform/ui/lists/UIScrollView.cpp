/*
 * Implements a scroll view whose bounds origin is the content offset, kept between
 * minimumContentOffset and maximumContentOffset except while a drag or glide rubber-bands past an
 * edge. Every offset change goes through applyOffset, which skips unchanged offsets, sets the
 * bounds, runs the subclass hook and then tells the delegate. A drag runs beginDrag, dragTo and
 * then endDrag or cancelDrag, and keeps the main run loop in the tracking mode until
 * endDragWithVelocity pops it. endDragWithVelocity may start a repeating frame timer that calls
 * glideStep until neither axis moves. Animated setContentOffset shares that timer slot, so
 * starting a drag, a wheel scroll or another animation first cancels whichever one is running.
 */
#include "UIScrollView.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace {
// Timer period for glide and animation frames, in seconds.
constexpr double kFrame = 1.0 / 60;
} // namespace

UIScrollView::UIScrollView(const CGRect &frame) : UIView(frame)
{
    // Subviews scrolled outside the visible bounds are not drawn.
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView()
{
    // A view destroyed mid-glide or mid-drag stops its timer and pops the tracking mode that
    // beginDrag pushed, so the run loop is not left in that mode.
    if (decelerationTimer_)
        decelerationTimer_->invalidate();
    if (dragging_)
        NSRunLoop::mainRunLoop().popMode();
}

void UIScrollView::setContentSize(CGSize size)
{
    contentSize_ = size;
    setNeedsLayout();
}

void UIScrollView::setContentInset(const UIEdgeInsets &inset)
{
    contentInset_ = inset;
    // The limits depend on the insets, so the current offset is clamped again under the new ones.
    setContentOffset(clampedOffset(contentOffset()));
}

CGPoint UIScrollView::minimumContentOffset() const
{
    // Negative insets let the inset area scroll into view: a top inset of 20 gives a minimum y of
    // -20.
    return {-contentInset_.left, -contentInset_.top};
}

CGPoint UIScrollView::maximumContentOffset() const
{
    const CGSize b = bounds().size;
    const CGPoint lo = minimumContentOffset();
    // Example: bounds 320x480, content 320x1000, insets top 20, bottom 10 give a maximum y of
    // max(-20, 1000+10-480) = 530. Content only 300 high gives -170, so the maximum becomes -20,
    // equal to the minimum.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

bool UIScrollView::canScrollVertically() const
{
    // With the limits equal, the axis scrolls only when bouncing is forced for it.
    return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

bool UIScrollView::canScrollHorizontally() const
{
    return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

CGPoint UIScrollView::clampedOffset(CGPoint o) const
{
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
}

void UIScrollView::applyOffset(CGPoint offset)
{
    CGRect b = bounds();
    // A no-op change skips setBounds, the hook and the delegate.
    if (b.origin == offset)
        return;
    b.origin = offset;
    setBounds(b);
    // The subclass hook runs before the delegate, so a table has already tiled its cells when
    // scrollViewDidScroll arrives.
    didChangeContentOffset();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(CGPoint offset)
{
    applyOffset(offset);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    // Any glide or earlier animation is stopped before the timer slot is reused.
    stopDeceleration();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    // Scrolling animations report every step to the delegate, so they run as frames.
    const CGPoint from = contentOffset();
    auto &loop = NSRunLoop::mainRunLoop();
    const double start = loop.now(), duration = 0.3;
    // The timer block holds the view weakly, so a running animation does not keep the view alive.
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
    decelerationTimer_ = NSTimer::timerWithTimeInterval(kFrame, true, [weak, from, offset, start, duration](NSTimer &t) {
        auto self = weak.lock();
        if (!self) {
            t.invalidate();
            return;
        }
        const double f = std::min(1.0, (NSRunLoop::mainRunLoop().now() - start) / duration);
        // Ease-in-out: f = 0.25 gives e = 0.125, and f = 0.75 gives 1 - 0.5²/2 = 0.875. Because f
        // is capped at 1, the last frame lands exactly on the target.
        const double e = f < 0.5 ? 2 * f * f : 1 - std::pow(-2 * f + 2, 2) / 2;
        self->applyOffset({from.x + (offset.x - from.x) * e, from.y + (offset.y - from.y) * e});
        if (f >= 1) {
            t.invalidate();
            // gliding_ is never set here, so isDecelerating stays false during an offset
            // animation.
            self->decelerationTimer_.reset();
            if (auto d = self->delegate())
                d->scrollViewDidEndScrollingAnimation(*self);
        }
    });
    // Common modes let frames fire while a drag holds the run loop in the tracking mode.
    loop.addTimer(decelerationTimer_, NSRunLoopCommonModes);
}

void UIScrollView::scrollRectToVisible(const CGRect &rect, bool animated)
{
    const CGRect b = bounds();
    CGPoint o = b.origin;
    // Example: bounds y 100–580 and a rect at y 600–644 give o.y = 644 − 480 = 164, the smallest
    // move that shows the rect's bottom.
    if (rect.minY() < b.minY())
        o.y = rect.minY();
    else if (rect.maxY() > b.maxY())
        o.y = rect.maxY() - b.size.height;
    if (rect.minX() < b.minX())
        o.x = rect.minX();
    else if (rect.maxX() > b.maxX())
        o.x = rect.maxX() - b.size.width;
    setContentOffset(clampedOffset(o), animated);
}

void UIScrollView::beginDrag(CGPoint location, double time)
{
    // A second beginDrag while dragging, or any drag while scrolling is disabled, is ignored.
    if (dragging_ || !scrollEnabled_)
        return;
    stopDeceleration();
    dragging_ = true;
    dragLast_ = location;
    fingerOffset_ = contentOffset();
    tracker_.reset();
    tracker_.add(time, location);
    // Popped in endDragWithVelocity, or in the destructor if the view dies mid-drag.
    NSRunLoop::mainRunLoop().pushMode(UITrackingRunLoopMode);
    if (auto d = delegate())
        d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragTo(CGPoint location, double time)
{
    if (!dragging_)
        return;
    // An axis that cannot scroll gets a zero delta, so a diagonal move on a vertical list only
    // scrolls vertically.
    const CGFloat dx = canScrollHorizontally() ? location.x - dragLast_.x : 0;
    const CGFloat dy = canScrollVertically() ? location.y - dragLast_.y : 0;
    dragLast_ = location;
    tracker_.add(time, location);
    // The offset moves against the finger: moving it 10 points down lowers the offset by 10, so
    // the content follows the finger.
    fingerOffset_.x -= dx;
    fingerOffset_.y -= dy;
    // Without bouncing the content stops at its edges; with it, it follows the finger past them
    // on a rubber band.
    const CGPoint inside = clampedOffset(fingerOffset_);
    if (!bounces_) {
        // Syncing fingerOffset_ to the edge means a reversed finger moves the content at once,
        // instead of first winding back the overshoot.
        fingerOffset_ = inside;
        applyOffset(inside);
        return;
    }
    const CGSize size = bounds().size;
    // Only the part of the offset past the limits (zero inside them) goes through rubberBand, with
    // the view's extent on that axis.
    applyOffset({inside.x + rubberBand(fingerOffset_.x - inside.x, size.width),
                 inside.y + rubberBand(fingerOffset_.y - inside.y, size.height)});
}

void UIScrollView::endDrag(double time)
{
    if (!dragging_)
        return;
    const CGPoint finger = tracker_.velocity(time);
    // Finger velocity is turned into offset velocity by its sign: a finger moving up at 500 pt/s
    // gives +500 on y. Axes that cannot scroll get zero.
    endDragWithVelocity({canScrollHorizontally() ? -finger.x : 0, canScrollVertically() ? -finger.y : 0});
}

void UIScrollView::endDragWithVelocity(CGPoint velocity)
{
    // Delegate callbacks below may drop the last outside reference to this view.
    auto keep = shared_from_this();
    dragging_ = false;
    NSRunLoop::mainRunLoop().popMode();
    CGPoint target = contentOffset();
    if (auto d = delegate())
        d->scrollViewWillEndDragging(*this, velocity, &target);
    if (!bounces_)
        velocity = {}; // nothing to glide into: the content already rests on the edge it was pushed to
    glideX_ = {contentOffset().x, velocity.x};
    glideY_ = {contentOffset().y, velocity.y};
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // The glide starts if either axis reports motion within the limits; otherwise the drag ends
    // with no deceleration callbacks.
    const bool decelerate = glideX_.moves(lo.x, hi.x) || glideY_.moves(lo.y, hi.y);
    if (auto d = delegate())
        d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate)
        return;
    if (auto d = delegate())
        d->scrollViewWillBeginDecelerating(*this);
    auto &loop = NSRunLoop::mainRunLoop();
    // The first glideStep measures its dt from this moment.
    glideLast_ = loop.now();
    gliding_ = true;
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
    decelerationTimer_ = NSTimer::timerWithTimeInterval(kFrame, true, [weak](NSTimer &t) {
        if (auto self = weak.lock())
            self->glideStep();
        else
            t.invalidate();
    });
    loop.addTimer(decelerationTimer_, NSRunLoopCommonModes);
}

void UIScrollView::glideStep()
{
    const double now = NSRunLoop::mainRunLoop().now();
    // A clock that steps backwards yields a zero-length step rather than a negative one.
    const double dt = std::max(0.0, now - glideLast_);
    glideLast_ = now;
    // The offset may have been set from outside since the last frame (content changes): go on from there.
    glideX_.offset = contentOffset().x;
    glideY_.offset = contentOffset().y;
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    const bool movingX = glideX_.step(dt, lo.x, hi.x);
    const bool movingY = glideY_.step(dt, lo.y, hi.y);
    // The hook and the delegate, reached through applyOffset, may release this view.
    auto keep = shared_from_this();
    applyOffset({glideX_.offset, glideY_.offset});
    // If a callback inside applyOffset already stopped the glide (gliding_ now false),
    // scrollViewDidEndDecelerating is not sent a second time.
    if (!movingX && !movingY && gliding_) {
        stopDeceleration();
        if (auto d = delegate())
            d->scrollViewDidEndDecelerating(*this);
    }
}

void UIScrollView::stopDeceleration()
{
    if (decelerationTimer_)
        decelerationTimer_->invalidate();
    decelerationTimer_.reset();
    // Animations and glides both end here, and isDecelerating then reports false.
    gliding_ = false;
}

void UIScrollView::stopGlide()
{
    if (!gliding_)
        return;
    // Caught mid-bounce, the content goes back inside rather than hanging past its edge.
    stopDeceleration();
    applyOffset(clampedOffset(contentOffset()));
}

void UIScrollView::cancelDrag()
{
    if (!dragging_)
        return;
    // A cancelled drag ends like a lift with zero velocity, and the usual end-of-drag callbacks
    // still fire.
    endDragWithVelocity({});
}

void UIScrollView::scrollByWheel(CGFloat dx, CGFloat dy)
{
    if (!scrollEnabled_)
        return;
    stopDeceleration();
    CGPoint o = contentOffset();
    o.x += canScrollHorizontally() ? dx : 0;
    o.y += canScrollVertically() ? dy : 0;
    // Wheel scrolls are clamped directly, with no rubber band or glide.
    applyOffset(clampedOffset(o));
}
