#pragma once

#include "platform/ui/controls/UIControl.h"

// The player's time bar: a track with the played part filled and a thumb. Dragging along it moves
// the value (0...1) and sends value-changed; letting go sends touch-up-inside.
class AVScrubBar final : public UIControl {
public:
    explicit AVScrubBar(const CGRect &frame = CGRectZero);

    double value() const { return value_; }
    void setValue(double v);
    bool isScrubbing() const { return scrubbing_; }

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    void touchesCancelled(const UITouchSet &touches, const UIEvent *event) override;
    void layoutSubviews() override;

private:
    void track(const UITouchSet &touches);
    double value_ = 0;
    bool scrubbing_ = false;
    std::shared_ptr<UIView> rail_, fill_, thumb_;
};
