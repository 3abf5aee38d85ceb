/*
 * Presents a card-shaped alert loaded from a nib. make builds the controller, connects the outlets
 * and fills in the title, description, image and width; addAction and addTextField then stack
 * controls under the text. A tap on an action runs it, lets the card fall with a spin when gravity
 * dismissal is on, and dismisses the controller. While the alert is on screen, the card is lifted
 * above the keyboard and put back when the keyboard hides. The outlets are weak, so each step
 * checks them and skips a missing one.
 */
#include "Sources/CardAlert/CardAlertController.h"

#include "Sources/CardAlert/CardAlertLayout.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/core/NSLayoutConstraint.h"
#include "platform/ui/core/UIDynamicAnimator.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/UINib.h"

#include <numbers>

namespace {
CGFloat stackRowHeight()
{
    // Screens shorter than 568 points get 40-point rows and larger ones 62. The value is fixed
    // when the controller is made.
    return UIScreen::mainScreen().bounds().size.height < 568 ? 40 : 62;
}
} // namespace

std::optional<CardAlertControllerStyle> CardAlertControllerStyleFromRaw(int raw)
{
    switch (raw) {
    case 0: return CardAlertControllerStyle::alert;
    case 1: return CardAlertControllerStyle::fullWidth;
    default: return std::nullopt;
    }
}

CardAlertController::CardAlertController() : ALERT_STACK_VIEW_HEIGHT(stackRowHeight()) {}

std::shared_ptr<CardAlertController> CardAlertController::make(const QString &title,
                                                               const QString &description,
                                                               const UIImage::Ptr &image,
                                                               CardAlertControllerStyle style)
{
    auto alert = std::make_shared<CardAlertController>();
    // build is separate from the constructor because it needs the controller's shared owner, both
    // as the nib owner and as the weak self in the layout callback.
    alert->build(title, description, image, style);
    return alert;
}

void CardAlertController::build(const QString &title, const QString &description,
                                const UIImage::Ptr &image, CardAlertControllerStyle style)
{
    // The first top-level nib object becomes the view when it is a view; otherwise the controller
    // keeps its own view.
    if (auto objects = loadNibAlertController(); objects && !objects->empty())
        if (auto root = std::dynamic_pointer_cast<UIView>(objects->front()))
            setView(root);
    if (auto root = std::dynamic_pointer_cast<CardAlertRootView>(view())) {
        std::weak_ptr<CardAlertController> weakSelf = sharedAs<CardAlertController>();
        // The capture is weak because the root view belongs to the controller, so a strong capture
        // would keep both alive.
        root->onLayout = [weakSelf] {
            if (auto self = weakSelf.lock())
                self->layoutCard();
        };
    }
    setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);

    // A nib that could not be read leaves outlets unconnected: each step below then does nothing.
    if (auto card = alertView.lock())
        card->layer()->setCornerRadius(5);
    if (image) {
        if (auto imageView = alertImage.lock())
            imageView->setImage(image);
    } else if (auto header = headerViewHeightConstraint.lock()) {
        header->setConstant(0);
    }
    if (auto label = alertTitle.lock())
        label->setText(title);
    if (auto label = alertDescription.lock())
        label->setText(description);
    if (auto width = alertViewWidthConstraint.lock())
        width->setConstant(style == CardAlertControllerStyle::alert
                               ? 270
                               : UIScreen::mainScreen().bounds().size.width - 36);
    setShadowAlertView();
}

std::optional<std::vector<std::shared_ptr<UIResponder>>> CardAlertController::loadNibAlertController()
{
    // The nib ships in its own resource bundle; without that bundle it sits beside the class, in
    // the main bundle.
    const QString name = QStringLiteral("CardAlertController");
    QString bundle = UINib::resourceBundlePath(name);
    if (bundle.isEmpty())
        bundle = QStringLiteral(":/");
    auto objects = UINib::loadNibNamed(name, shared_from_this(), bundle);
    // An empty result, as with a missing nib, is reported as none, and build keeps the default
    // view.
    if (objects.empty())
        return std::nullopt;
    return objects;
}

void CardAlertController::setShadowAlertView()
{
    auto card = alertView.lock();
    if (!card)
        return;
    card->layer()->setMasksToBounds(false);
    card->layer()->setShadowOffset(CGSizeMake(0, 0));
    card->layer()->setShadowRadius(8);
    card->layer()->setShadowOpacity(0.3f);
}

void CardAlertController::addAction(const std::shared_ptr<CardAlertAction> &action)
{
    auto stack = alertActionStackView.lock();
    if (!action || !stack)
        return;
    stack->addArrangedSubview(action);
    const size_t rows = stack->arrangedSubviews().size();
    // Up to two buttons sit side by side in one row. A third button, or any text field, turns the
    // stack vertical with one row each; for example, three buttons at 62 points give a height of
    // 186.
    const bool vertical = rows > 2 || !textFields.empty();
    if (auto height = alertStackViewHeightConstraint.lock())
        height->setConstant(vertical ? ALERT_STACK_VIEW_HEIGHT * CGFloat(rows) : ALERT_STACK_VIEW_HEIGHT);
    stack->setAxis(vertical ? UILayoutConstraintAxis::vertical : UILayoutConstraintAxis::horizontal);

    // After the button's own action: a tap runs the action first, then dismisses.
    std::weak_ptr<CardAlertController> weakSelf = sharedAs<CardAlertController>();
    action->addTarget(shared_from_this(), [weakSelf](UIControl &sender) {
        if (auto self = weakSelf.lock())
            self->dismissAlertController(static_cast<CardAlertAction &>(sender));
    }, UIControlEventTouchUpInside);
}

void CardAlertController::addTextField(const TextFieldConfiguration &configuration)
{
    auto textField = UITextField::make();
    textField->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(sharedAs<CardAlertController>()));
    textField->setReturnKeyType(UIReturnKeyType::done);
    textField->setFont(UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 17));
    textField->setTextAlignment(NSTextAlignment::center);
    // The caller's configuration runs after the defaults, so it can override the font, alignment
    // or return key.
    if (configuration)
        configuration(textField);
    if (auto stack = alertActionStackView.lock()) {
        stack->addArrangedSubview(textField);
        if (auto height = alertStackViewHeightConstraint.lock())
            height->setConstant(ALERT_STACK_VIEW_HEIGHT * CGFloat(stack->arrangedSubviews().size()));
        stack->setAxis(UILayoutConstraintAxis::vertical);
    }
    textFields.push_back(textField);
}

bool CardAlertController::textFieldShouldReturn(UITextField &textField)
{
    textField.resignFirstResponder();
    return true;
}

void CardAlertController::dismissAlertController(CardAlertAction &sender)
{
    animateDismissWithGravity(sender.actionStyle);
    dismissViewControllerAnimated(true);
}

void CardAlertController::animateDismissWithGravity(CardAlertActionStyle style)
{
    // When gravityDismissAnimation is false, the dismissal is only the cross-dissolve.
    if (!gravityDismissAnimation)
        return;
    auto card = alertView.lock();
    if (!card)
        return;
    const CGFloat spin = style == CardAlertActionStyle::default_ ? 2 * std::numbers::pi
                                                                 : -2 * std::numbers::pi;
    // The animator is kept in a member because a local one would be destroyed at return, and its
    // behaviours with it.
    animator = UIDynamicAnimator::make(view());
    auto gravity = std::make_shared<UIGravityBehavior>(std::vector<UIView::Ptr>{card});
    // A strong downward pull, together with a spin of 2π radians per second, which is one turn per
    // second.
    gravity->setGravityDirection(CGVectorMake(0, 10));
    animator->addBehavior(gravity);
    auto item = std::make_shared<UIDynamicItemBehavior>(std::vector<UIView::Ptr>{card});
    item->addAngularVelocity(spin, card);
    animator->addBehavior(item);
}

void CardAlertController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    auto &center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<CardAlertController> weakSelf = sharedAs<CardAlertController>();
    // Observers are added on each appearance and removed on each disappearance, keyed by this
    // pointer, so they last only while the alert is visible.
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr, [weakSelf](const NSNotification &n) {
        if (auto self = weakSelf.lock())
            self->keyboardWillShow(n);
    });
    center.addObserver(this, UIKeyboardWillHideNotification, nullptr, [weakSelf](const NSNotification &n) {
        if (auto self = weakSelf.lock())
            self->keyboardWillHide(n);
    });
}

void CardAlertController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    auto &center = NSNotificationCenter::defaultCenter();
    center.removeObserver(this, UIKeyboardWillShowNotification);
    center.removeObserver(this, UIKeyboardWillHideNotification);
}

void CardAlertController::keyboardWillShow(const NSNotification &notification)
{
    keyboardHasBeenShown = true;
    const QVariant end = notification.userInfo.value(UIKeyboardFrameEndUserInfoKey);
    auto card = alertView.lock();
    const bool isFrame = end.metaType() == QMetaType::fromType<QRectF>()
        || end.metaType() == QMetaType::fromType<QRect>();
    // A notification without a frame value still marks the keyboard as shown, so the hide handler
    // runs its reset.
    if (!isFrame || !card)
        return;
    const CGFloat keyboardTop = CGRect::fromQt(end.toRectF()).minY();
    CGRect frame = card->frame();
    // Only the first show saves the origin, so repeated shows, such as a keyboard changing height,
    // still restore the original place.
    if (!tempFrameOrigin)
        tempFrameOrigin = frame.origin;
    // The card moves up only by the part the keyboard hides. For example, a card ending at y 500
    // with the keyboard top at 420 moves up 80, while a card already above the keyboard moves 0.
    const CGFloat overlap = std::max<CGFloat>(0, frame.maxY() - keyboardTop);
    frame.origin.y -= overlap;
    card->setFrame(frame);
}

void CardAlertController::keyboardWillHide(const NSNotification &)
{
    if (!keyboardHasBeenShown)
        return;
    if (tempFrameOrigin) {
        if (auto card = alertView.lock()) {
            CGRect frame = card->frame();
            // Only the vertical position is restored; any horizontal change made in the meantime
            // stays.
            frame.origin.y = tempFrameOrigin->y;
            card->setFrame(frame);
        }
        tempFrameOrigin.reset();
    }
    keyboardHasBeenShown = false;
}
