/*
 * Declares gesture recognizers as a kind, an action callback, a state and a window location. The
 * view sets itself through setView and the window reports progress through fire, which runs the
 * action. The subclasses only choose the kind; the enabled, cancels-touches and press-duration
 * settings are stored here for whoever drives them.
 */
#pragma once

#include "Geometry.h"

#include <functional>
#include <memory>

class UIView;

// fire resets ended and cancelled to possible after the action runs; failed stays as set.
enum class UIGestureRecognizerState { possible, began, changed, ended, cancelled, failed };

// Gestures the window recognises from touches before delivering them to the view: a tap, and a
// long press (also a right click or a deep press here).
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer &)>;
    enum class Kind { tap, longPress };

    UIGestureRecognizer(Kind kind, Action action) : kind_(kind), action_(std::move(action)) {}
    virtual ~UIGestureRecognizer() = default;

    Kind kind() const { return kind_; }
    UIGestureRecognizerState state() const { return state_; }
    // Held weakly, so this returns null once the view is gone.
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    CGPoint locationInView(const std::shared_ptr<UIView> &view) const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
    // Seconds, 0.5 by default.
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double d) { minimumPressDuration_ = d; }

    // Used by the view and the window.
    void setView(const std::weak_ptr<UIView> &view) { view_ = view; }
    void fire(UIGestureRecognizerState state, CGPoint windowLocation);

private:
    Kind kind_;
    Action action_;
    std::weak_ptr<UIView> view_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
    // Kept in window coordinates; locationInView converts it on request, and with a null view
    // returns it unchanged.
    CGPoint location_; // in window coordinates
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    double minimumPressDuration_ = 0.5;
};

// Differs from its base only by passing Kind::tap.
class UITapGestureRecognizer final : public UIGestureRecognizer {
public:
    explicit UITapGestureRecognizer(Action action) : UIGestureRecognizer(Kind::tap, std::move(action)) {}
};

// Differs from its base only by passing Kind::longPress.
class UILongPressGestureRecognizer final : public UIGestureRecognizer {
public:
    explicit UILongPressGestureRecognizer(Action action)
        : UIGestureRecognizer(Kind::longPress, std::move(action)) {}
};
