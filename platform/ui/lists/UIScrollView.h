#pragma once

#include "platform/ui/core/UIView.h"
#include "platform/ui/lists/ScrollPhysics.h"

class NSTimer;
class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView &) {}
    virtual void scrollViewWillBeginDragging(UIScrollView &) {}
    // velocity in points per second at the moment the finger lifted.
    virtual void scrollViewWillEndDragging(UIScrollView &, CGPoint velocity, CGPoint *targetOffset)
    {
        (void)velocity; (void)targetOffset;
    }
    virtual void scrollViewDidEndDragging(UIScrollView &, bool willDecelerate) { (void)willDecelerate; }
    virtual void scrollViewWillBeginDecelerating(UIScrollView &) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView &) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView &) {}
};

// A view whose bounds origin is the content offset. Drags (the window hands them over) move the
// offset and hold the main run loop in the tracking mode until the finger lifts; a flick then
// glides with the speed of the finger's last moves, decelerating at the platform's normal rate on
// a common-modes timer (the run loop's clock), and with bouncing on runs past an edge and springs
// back. A touch during the glide stops it. The wheel scrolls at once. Offsets stay within the
// content (plus insets) except while bouncing.
class UIScrollView : public UIView {
public:
    explicit UIScrollView(const CGRect &frame = CGRectZero);
    ~UIScrollView() override;
    static std::shared_ptr<UIScrollView> make(const CGRect &frame = CGRectZero)
    {
        return std::make_shared<UIScrollView>(frame);
    }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    void setContentOffset(CGPoint offset, bool animated);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const UIEdgeInsets &inset);
    UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const UIEdgeInsets &i) { indicatorInsets_ = i; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return gliding_; }
    bool isTracking() const { return dragging_; }
    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIScrollViewDelegate> &d) { delegate_ = d; }
    void scrollRectToVisible(const CGRect &rect, bool animated);

    // Limits of the offset.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;
    bool canScrollVertically() const;
    bool canScrollHorizontally() const;

    // Driven by the window: a drag with window-independent positions (any fixed frame).
    void beginDrag(CGPoint location, double time);
    void dragTo(CGPoint location, double time);
    void endDrag(double time);
    void cancelDrag();
    void scrollByWheel(CGFloat dx, CGFloat dy);
    // A finger landing on the view stops a glide (the window does not deliver that touch on).
    void stopGlide();

protected:
    // Subclasses react to every offset change (lists bring cells in and out).
    virtual void didChangeContentOffset() {}

private:
    CGPoint clampedOffset(CGPoint offset) const;
    void applyOffset(CGPoint offset);
    void stopDeceleration();
    void glideStep();
    void endDragWithVelocity(CGPoint velocity);

    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    UIEdgeInsets indicatorInsets_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool paging_ = false;
    bool dragging_ = false;
    bool gliding_ = false;
    CGPoint dragLast_;
    CGPoint fingerOffset_; // the offset the finger asks for, before the rubber band
    DragVelocityTracker tracker_;
    GlideAxis glideX_, glideY_;
    double glideLast_ = 0;
    std::shared_ptr<NSTimer> decelerationTimer_;
    std::weak_ptr<UIScrollViewDelegate> delegate_;
};
