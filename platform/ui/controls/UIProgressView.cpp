/*
 * Shows progress as a plain subview, fill_, that layoutSubviews sizes to the progress fraction of
 * the bounds' width. The view's own background serves as the track, and clipping keeps the fill
 * inside. refresh colours the fill and track from the optional tints, falling back to the
 * inherited tint and a light grey.
 */
#include "UIProgressView.h"

#include <algorithm>
#include <cmath>

UIProgressView::UIProgressView(const CGRect &frame) : UIView(frame)
{
    fill_ = std::make_shared<UIView>(CGRectZero);
    addSubview(fill_);
    setClipsToBounds(true);
    refresh();
}

std::shared_ptr<UIProgressView> UIProgressView::make(const CGRect &frame)
{
    return std::make_shared<UIProgressView>(frame);
}

void UIProgressView::setProgress(float p, bool animated)
{
    // NaN becomes 0 because clamp would pass it through unchanged; e.g. 1.7 becomes 1.
    progress_ = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
    if (animated) {
        // The animated path lays out at once inside the animation block instead of waiting for the
        // next layout pass.
        UIView::animateWithDuration(0.25, [this] { layoutSubviews(); });
        return;
    }
    setNeedsLayout();
}

void UIProgressView::setProgressTintColor(const std::optional<UIColor> &c)
{
    progressTint_ = c;
    refresh();
}

void UIProgressView::setTrackTintColor(const std::optional<UIColor> &c)
{
    trackTint_ = c;
    refresh();
}

void UIProgressView::tintColorDidChange()
{
    refresh();
}

void UIProgressView::refresh()
{
    fill_->setBackgroundColor(progressTint_ ? *progressTint_ : tintColor());
    setBackgroundColor(trackTint_ ? *trackTint_ : UIColor::colorWithWhite(0.72, 1));
}

void UIProgressView::layoutSubviews()
{
    const CGRect b = bounds();
    fill_->setFrame({{0, 0}, {b.size.width * progress_, b.size.height}});
}
