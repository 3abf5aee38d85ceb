/*
 * Declares a progress bar holding a clamped fraction, a style value and two optional colours.
 * Setting either colour recolours the bar at once, while setting the style only stores it.
 */
#pragma once

#include "platform/ui/core/UIView.h"

enum class UIProgressViewStyle { defaultStyle, bar };

// A bar filled to progress (0...1, clamped); setProgress(animated) animates the fill.
class UIProgressView : public UIView {
public:
    explicit UIProgressView(const CGRect &frame = CGRectZero);
    static std::shared_ptr<UIProgressView> make(const CGRect &frame = CGRectZero);

    float progress() const { return progress_; }
    void setProgress(float p, bool animated = false);
    UIProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressViewStyle(UIProgressViewStyle s) { style_ = s; }
    std::optional<UIColor> progressTintColor() const { return progressTint_; }
    void setProgressTintColor(const std::optional<UIColor> &c);
    std::optional<UIColor> trackTintColor() const { return trackTint_; }
    void setTrackTintColor(const std::optional<UIColor> &c);

    void layoutSubviews() override;
    // A negative width means no intrinsic width, so only the 2-point height is fixed.
    CGSize intrinsicContentSize() const override { return {-1, 2}; }
    void tintColorDidChange() override;

private:
    void refresh();
    float progress_ = 0;
    UIProgressViewStyle style_ = UIProgressViewStyle::defaultStyle;
    std::optional<UIColor> progressTint_;
    std::optional<UIColor> trackTint_;
    // Created in the constructor; its width is the progress fraction of the bounds' width.
    UIView::Ptr fill_;
};
