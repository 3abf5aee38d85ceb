#pragma once

#include "platform/ui/controls/UIButton.h"

#include <functional>
#include <memory>

class NSTimer;

// How a spinning button ends: plainly back into the button, or with a shake first (a failure).
enum class StopAnimationStyle { normal = 0, shake = 1 };

// A button that, while work runs, shrinks into a circle with a turning arc; stopping brings the
// button back after a delay. The completion of a stop runs once the button is back, so work that
// follows (showing a player) never starts under a still-spinning button; it runs also when the
// button was not spinning at all.
class SpinnerButton : public UIButton {
public:
    explicit SpinnerButton(const CGRect &frame = CGRectZero);
    ~SpinnerButton() override;

    static constexpr double kShrinkSeconds = 0.1;
    static constexpr double kGrowSeconds = 0.2;
    static constexpr double kTurnSeconds = 1.0;

    void startAnimation();
    void stopAnimation(StopAnimationStyle style = StopAnimationStyle::normal, double revertAfterDelay = 0,
                       std::function<void()> completion = nullptr);

    bool isSpinning() const { return spinning_; }
    // The turning arc (hidden while idle).
    const std::shared_ptr<UIView> &spinnerView() const { return spinner_; }
    // Arc colour; the title colour until set.
    void setSpinnerColor(const UIColor &color);

    void layoutSubviews() override;

private:
    void turn();
    void revert(StopAnimationStyle style, std::function<void()> completion);

    bool spinning_ = false;
    QString savedTitle_;
    CGRect savedBounds_;
    CGFloat savedCornerRadius_ = 0;
    std::shared_ptr<UIView> spinner_;
    std::shared_ptr<NSTimer> turnTimer_;
    double turnStart_ = 0;
    // A new start cancels the pending reverts of earlier stops (their completions still run).
    unsigned long long generation_ = 0;
};
