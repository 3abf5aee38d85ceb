#pragma once

#include "platform/ui/app/UIInterfaceTypes.h"
#include "platform/ui/core/UIView.h"

class NSTimer;
class UILabel;

// The status bar drawn over the top 20 points of a window: the time and a battery, dark or light
// as the top controller prefers, gone when it prefers none. It takes no touches. While in a window
// its clock follows the minute on the run loop's clock.
class UIStatusBarView final : public UIView {
public:
    static constexpr CGFloat height = 20;

    UIStatusBarView();
    ~UIStatusBarView() override;
    void apply(UIStatusBarStyle style, bool hidden);
    UIStatusBarStyle style() const { return style_; }

    // Finds (or adds) the window's status bar, puts it on top and shows the application's
    // current preference.
    static void refresh(UIWindow &window);
    static std::shared_ptr<UIStatusBarView> of(const UIWindow &window);

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    // Shows the time and sets a timer for the start of the next minute.
    void tick();
    void stopClock();

    std::shared_ptr<NSTimer> minuteTimer_;
    std::shared_ptr<UILabel> time_;
    std::shared_ptr<UIView> battery_, level_, tip_;
    UIStatusBarStyle style_ = UIStatusBarStyleDefault;
};
