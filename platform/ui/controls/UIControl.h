/*
 * Declares the control base: bit-mask event and state enums, the target-action list, and the
 * enabled, selected and highlighted flags whose combination state() reports. The touch overrides
 * turn raw touches into control events sent through sendActionsForControlEvents. Subclasses hook
 * stateDidChange to restyle, and hitTest keeps touches on the control rather than its plain
 * subviews.
 */
#pragma once

#include "platform/ui/core/UIView.h"

#include <functional>

// Bit flags combined with |; AllTouchEvents covers bits 0 to 11 and AllEditingEvents bits 16 to
// 19.
enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventPrimaryActionTriggered = 1 << 13,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

// Normal is zero, the value when no flag is set; the others combine bitwise.
enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

// UIButton lays out leading and trailing as left and right.
enum class UIControlContentHorizontalAlignment { center, left, right, fill, leading, trailing };
enum class UIControlContentVerticalAlignment { center, top, bottom, fill };

// A view that sends events to target-action pairs, in the order they were added. The target is
// kept weakly, for identity and removal: once it is gone its actions no longer run. A null target
// means "no target": the action always runs.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl &sender)>;

    explicit UIControl(const CGRect &frame = CGRectZero);

    // Pairs are appended, never merged: the same target added twice for one event runs twice.
    void addTarget(const std::shared_ptr<void> &target, Action action, unsigned events);
    // Removes every pair of that target for any of the events (null target: all pairs).
    void removeTarget(const std::shared_ptr<void> &target, unsigned events);
    // The union of every pair's event mask.
    unsigned allControlEvents() const;
    // Counts pairs with expired targets too; only removeTarget erases pairs.
    size_t targetActionCount() const { return targets_.size(); }
    // Runs each pair whose mask shares any bit with events.
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // True from a touch-down on an enabled control until its end or cancel.
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    unsigned state() const;
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); }
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); }

    std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent *event) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    void touchesCancelled(const UITouchSet &touches, const UIEvent *event) override;

protected:
    // Subclasses refresh their look when enabled, selected or highlighted change.
    virtual void stateDidChange() {}

private:
    struct TargetAction {
        std::weak_ptr<void> target;
        // False for pairs added with a null target, so an empty weak pointer then does not mean
        // the target is gone.
        bool hasTarget = false;
        Action action;
        // Cleared bit by bit by removeTarget; a pair reaching zero is erased.
        unsigned events = 0;
    };
    // Tests the first touch against the bounds grown by 70 points on each side.
    bool touchIsInside(const UITouchSet &touches) const;

    std::vector<TargetAction> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UIControlContentHorizontalAlignment hAlign_ = UIControlContentHorizontalAlignment::center;
    UIControlContentVerticalAlignment vAlign_ = UIControlContentVerticalAlignment::center;
};
