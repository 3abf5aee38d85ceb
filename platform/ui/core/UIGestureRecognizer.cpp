/*
 * fire records a state and a window location, runs the action, then returns to possible after
 * ended or cancelled.
 */
#include "UIGestureRecognizer.h"

#include "UIView.h"

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView> &view) const
{
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

void UIGestureRecognizer::fire(UIGestureRecognizerState state, CGPoint windowLocation)
{
    state_ = state;
    location_ = windowLocation;
    // Keeps the recognizer alive while the action runs; the recognizer must be owned by a
    // shared_ptr.
    auto keep = shared_from_this();
    if (action_)
        action_(*this);
    if (state == UIGestureRecognizerState::ended || state == UIGestureRecognizerState::cancelled)
        state_ = UIGestureRecognizerState::possible;
}
