/*
 * Draws a horizontal scrub bar with three non-interactive subviews (rail, filled part and round
 * thumb) and lays them out from one clamped value between 0 and 1. Touches turn into a value
 * through track, which maps the touch's x onto the rail and sends value-changed. scrubbing_ stays
 * true from the first touch until the touch ends or is cancelled.
 */
#include "platform/media/AVScrubBar.h"

#include <algorithm>

namespace {
// Thumb diameter in points; half of it is kept free at each end, so the thumb's centre can reach
// both ends of the rail.
constexpr CGFloat kThumb = 14;
}

AVScrubBar::AVScrubBar(const CGRect &frame) : UIControl(frame)
{
    rail_ = UIView::make();
    rail_->setBackgroundColor(UIColor::colorWithWhite(1, 0.3));
    rail_->setUserInteractionEnabled(false);
    fill_ = UIView::make();
    fill_->setBackgroundColor(UIColor::whiteColor());
    fill_->setUserInteractionEnabled(false);
    thumb_ = UIView::make();
    thumb_->setBackgroundColor(UIColor::whiteColor());
    thumb_->layer()->setCornerRadius(kThumb / 2);
    thumb_->setUserInteractionEnabled(false);
    addSubview(rail_);
    addSubview(fill_);
    addSubview(thumb_);
}

void AVScrubBar::setValue(double v)
{
    // Out-of-range input is clamped, e.g. 1.4 becomes 1 and -0.2 becomes 0.
    value_ = std::clamp(v, 0.0, 1.0);
    setNeedsLayout();
}

void AVScrubBar::layoutSubviews()
{
    const CGRect b = bounds();
    // Width 214 gives usable 200; at value 0.25, x = 7 + 50 = 57, the fill is 50 wide and the
    // thumb starts at 50.
    const CGFloat usable = std::max<CGFloat>(0, b.width() - kThumb);
    const CGFloat x = kThumb / 2 + usable * value_;
    rail_->setFrame(CGRectMake(kThumb / 2, b.height() / 2 - 1.5, usable, 3));
    fill_->setFrame(CGRectMake(kThumb / 2, b.height() / 2 - 1.5, x - kThumb / 2, 3));
    thumb_->setFrame(CGRectMake(x - kThumb / 2, b.height() / 2 - kThumb / 2, kThumb, kThumb));
}

void AVScrubBar::track(const UITouchSet &touches)
{
    if (touches.empty())
        return;
    const CGPoint p = (*touches.begin())->locationInView(sharedAs<UIView>());
    // The floor of 1 keeps the division finite when the bar is 14 points wide or narrower;
    // setValue then clamps the result.
    const CGFloat usable = std::max<CGFloat>(1, bounds().width() - kThumb);
    setValue((p.x - kThumb / 2) / usable);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void AVScrubBar::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    scrubbing_ = true;
    UIControl::touchesBegan(touches, event);
    track(touches);
}

void AVScrubBar::touchesMoved(const UITouchSet &touches, const UIEvent *event)
{
    UIControl::touchesMoved(touches, event);
    track(touches);
}

void AVScrubBar::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    // Tracks before clearing scrubbing_, so the final value-changed arrives while isScrubbing() is
    // still true.
    track(touches);
    scrubbing_ = false;
    UIControl::touchesEnded(touches, event);
}

void AVScrubBar::touchesCancelled(const UITouchSet &touches, const UIEvent *event)
{
    // No tracking here: the value stays at the last tracked position.
    scrubbing_ = false;
    UIControl::touchesCancelled(touches, event);
}
