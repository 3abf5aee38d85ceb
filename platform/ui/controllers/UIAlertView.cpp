/*
 * Turns the older index-based alert into an alert controller: one action per button title,
 * presented over the application's top controller, with every button tap routed back through
 * clickButtonAtIndex. The delegate hears clickedButtonAtIndex (taps only), then
 * willDismissWithButtonIndex, then didDismissWithButtonIndex once the controller's dismissal
 * completes; visible_ lets each shown alert finish once.
 */
#include "platform/ui/controllers/UIAlertView.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controls/UIButton.h"

UIAlertView::UIAlertView(const QString &title, const QString &message,
                         std::weak_ptr<UIAlertViewDelegate> delegate,
                         const std::optional<QString> &cancelButtonTitle,
                         const QStringList &otherButtonTitles)
    : title_(title), message_(message), delegate_(std::move(delegate))
{
    // A cancel title takes index 0 and shifts the others up: cancel "Cancel" with others "A", "B"
    // gives 0, 1, 2; without one "A" is 0 and cancelIndex_ stays -1, matching no button.
    if (cancelButtonTitle) {
        cancelIndex_ = 0;
        buttons_.append(*cancelButtonTitle);
    }
    buttons_.append(otherButtonTitles);
}

QString UIAlertView::buttonTitleAtIndex(long index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : QString();
}

void UIAlertView::show()
{
    if (visible_)
        return;
    visible_ = true;
    controller_ = UIAlertController::alertControllerWithTitle(title_, message_,
                                                              UIAlertControllerStyleAlert);
    // shared_from_this requires the alert view to be owned by a shared_ptr; taps capture it weakly
    // so buttons held through controller_ don't keep it alive.
    std::weak_ptr<UIAlertView> weakSelf = shared_from_this();
    for (long i = 0; i < buttons_.size(); ++i) {
        // The alert view runs its own dismissal so that its delegate hears in the platform's order.
        controller_->addAction(UIAlertAction::actionWithTitle(
            buttons_.at(i), i == cancelIndex_ ? UIAlertActionStyleCancel : UIAlertActionStyleDefault));
    }
    // Button taps go through the alert view (the controller's own handlers stay empty).
    controller_->loadViewIfNeeded();
    for (long i = 0; i < buttons_.size(); ++i)
        if (auto button = controller_->buttonForActionAtIndex(size_t(i))) {
            // Dropping the controller's own targets leaves the tap to clickButtonAtIndex, so the
            // controller cannot dismiss itself ahead of the delegate calls.
            button->removeTarget(nullptr, UIControlEventAllEvents);
            button->addTarget(nullptr, [weakSelf, i](UIControl &) {
                if (auto self = weakSelf.lock())
                    self->clickButtonAtIndex(i);
            }, UIControlEventTouchUpInside);
        }
    // With no top controller nothing is presented, yet the alert counts as visible; finish then
    // runs didDismiss at once.
    if (auto top = UIApplication::sharedApplication().topViewController())
        top->presentViewController(controller_, true);
}

void UIAlertView::clickButtonAtIndex(long index)
{
    if (!visible_ || index < 0 || index >= buttons_.size())
        return;
    if (auto d = delegate())
        d->clickedButtonAtIndex(*this, index);
    finish(index, true, true);
}

void UIAlertView::dismissWithClickedButtonIndex(long index, bool animated)
{
    if (visible_)
        finish(index, false, animated);
}

// Clearing visible_ first turns a delegate's nested click or dismiss into a no-op; keep holds the
// alert view until didDismiss even if its owner lets go; controller_ is moved out, so
// alertController() is null from willDismiss on.
void UIAlertView::finish(long index, bool, bool animated)
{
    visible_ = false;
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->willDismissWithButtonIndex(*this, index);
    auto controller = std::move(controller_);
    auto done = [keep, index] {
        if (auto d = keep->delegate())
            d->didDismissWithButtonIndex(*keep, index);
    };
    if (controller && controller->presentingViewController())
        controller->dismissViewControllerAnimated(animated, done);
    else
        done();
}
