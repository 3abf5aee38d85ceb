/*
 * Implements target-action dispatch and the touch tracking that drives it. A touch on an enabled
 * control starts tracking and highlights it. Moves update inside or outside using a 70-point
 * margin around the bounds. The end sends touch-up inside plus the primary action, or touch-up
 * outside, and cancel clears tracking. Changes to enabled, selected or highlighted all reach
 * stateDidChange so subclasses can restyle. Dispatch and hit testing call shared_from_this, so a
 * control must be owned by a std::shared_ptr.
 */
#include "UIControl.h"

#include <algorithm>

UIControl::UIControl(const CGRect &frame) : UIView(frame) {}

// Pairs with no action or no events are dropped. hasTarget keeps a null target apart from one that
// later expires, since both leave an empty weak pointer.
void UIControl::addTarget(const std::shared_ptr<void> &target, Action action, unsigned events)
{
    if (!action || events == 0)
        return;
    targets_.push_back({target, target != nullptr, std::move(action), events});
}

void UIControl::removeTarget(const std::shared_ptr<void> &target, unsigned events)
{
    for (auto &t : targets_) {
        // Matches by shared control block, which still works after the stored target has expired.
        // Only the given bits are cleared: a pair on TouchDown|TouchUpInside stays for
        // TouchUpInside after TouchDown is removed.
        const bool same = !target || (t.hasTarget && !t.target.owner_before(target) && !target.owner_before(t.target));
        if (same)
            t.events &= ~events;
    }
    // Pairs left with no events are erased.
    std::erase_if(targets_, [](const TargetAction &t) { return t.events == 0; });
}

unsigned UIControl::allControlEvents() const
{
    unsigned all = 0;
    for (auto &t : targets_)
        all |= t.events;
    return all;
}

void UIControl::sendActionsForControlEvents(unsigned events)
{
    // Keeps the control alive should an action release its last other owner.
    auto keep = shared_from_this();
    // A copy: an action may add or remove pairs; those changes apply from the next event.
    const std::vector<TargetAction> pairs = targets_;
    for (const auto &t : pairs) {
        if (!(t.events & events))
            continue;
        std::shared_ptr<void> target = t.target.lock();
        // Pairs whose target has expired are skipped; the lock also keeps a live target alive
        // while its action runs.
        if (t.hasTarget && !target)
            continue;
        t.action(*this);
    }
}

void UIControl::setEnabled(bool enabled)
{
    // No-op when unchanged, so stateDidChange fires only on a real change.
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    stateDidChange();
}

void UIControl::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateDidChange();
}

// Flags combine bitwise: highlighted and selected give 5.
unsigned UIControl::state() const
{
    unsigned s = UIControlStateNormal;
    if (highlighted_)
        s |= UIControlStateHighlighted;
    if (!enabled_)
        s |= UIControlStateDisabled;
    if (selected_)
        s |= UIControlStateSelected;
    return s;
}

std::shared_ptr<UIView> UIControl::hitTest(CGPoint point, const UIEvent *event)
{
    // A disabled control still swallows touches meant for it, as on the platform; its subviews
    // (title, image) never take them from it.
    auto hit = UIView::hitTest(point, event);
    if (hit && hit.get() != this && !dynamic_cast<UIControl *>(hit.get()))
        return std::static_pointer_cast<UIView>(shared_from_this());
    return hit;
}

bool UIControl::touchIsInside(const UITouchSet &touches) const
{
    if (touches.empty())
        return false;
    auto self = std::static_pointer_cast<const UIView>(shared_from_this());
    // Only the first touch in the set is checked.
    const CGPoint p = (*touches.begin())->locationInView(std::const_pointer_cast<UIView>(self));
    // The platform keeps a finger "inside" a little beyond the edges.
    return CGRectInset(bounds(), -70, -70).contains(p);
}

void UIControl::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    // A disabled control ignores the touch entirely, so no later move or end is tracked.
    if (!enabled_)
        return;
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
    (void)touches;
}

void UIControl::touchesMoved(const UITouchSet &touches, const UIEvent *)
{
    if (!enabled_ || !tracking_)
        return;
    const bool inside = touchIsInside(touches);
    // Enter and exit fire only when the boundary is crossed, before the inside or outside drag
    // event that fires on every move.
    if (inside != touchInside_)
        sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouchSet &touches, const UIEvent *)
{
    if (!enabled_ || !tracking_)
        return;
    auto keep = shared_from_this();
    const bool inside = touchIsInside(touches);
    // Tracking and highlight are cleared before sending, so actions already see the control at
    // rest.
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered
                                       : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouchSet &, const UIEvent *)
{
    // Not gated on enabled, so a control disabled mid-touch still drops its highlight and
    // tracking.
    if (!tracking_)
        return;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}
