#pragma once

#include "Sources/CardAlert/CardAlertAction.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/controls/UITextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NSLayoutConstraint;
class UIDynamicAnimator;
class UIImageView;
class UILabel;
class UIStackView;
struct NSNotification;

enum class CardAlertControllerStyle : int {
    alert = 0,     // a card 270 points wide
    fullWidth = 1, // as wide as the screen less 36 points
};
// None for any raw value but 0 and 1.
std::optional<CardAlertControllerStyle> CardAlertControllerStyleFromRaw(int raw);

// The app's own alert: a card with an optional header image, a title, a description and a stack
// of text fields and buttons, laid out by the nib "CardAlertController". Presented over the
// current screen; the card moves up when the keyboard would cover it; any button dismisses it and
// lets the card fall and spin.
class CardAlertController : public UIViewController, public UITextFieldDelegate {
public:
    using TextFieldConfiguration = std::function<void(const std::shared_ptr<UITextField> &)>;

    // Creating, then adding text fields and buttons (their order is the stack's), then presenting.
    static std::shared_ptr<CardAlertController> make(const QString &title, const QString &description,
                                                     const UIImage::Ptr &image,
                                                     CardAlertControllerStyle style);
    CardAlertController();

    void addAction(const std::shared_ptr<CardAlertAction> &action);
    void addTextField(const TextFieldConfiguration &configuration);
    void dismissAlertController(CardAlertAction &sender);
    void animateDismissWithGravity(CardAlertActionStyle style);
    void keyboardWillShow(const NSNotification &notification);
    void keyboardWillHide(const NSNotification &notification);
    void setShadowAlertView();

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool textFieldShouldReturn(UITextField &textField) override;

    // Outlets, connected by the nib (its owner is the alert).
    std::weak_ptr<UIImageView> alertMaskBackground;
    std::weak_ptr<UIView> alertView;
    std::weak_ptr<NSLayoutConstraint> alertViewWidthConstraint;
    std::weak_ptr<UIView> headerView;
    std::weak_ptr<NSLayoutConstraint> headerViewHeightConstraint;
    std::weak_ptr<UIImageView> alertImage;
    std::weak_ptr<UILabel> alertTitle;
    std::weak_ptr<UILabel> alertDescription;
    std::weak_ptr<UIStackView> alertActionStackView;
    std::weak_ptr<NSLayoutConstraint> alertStackViewHeightConstraint;

    // One row of the stack: 40 points on screens lower than 568 points, else 62.
    const CGFloat ALERT_STACK_VIEW_HEIGHT;
    std::shared_ptr<UIDynamicAnimator> animator;
    std::vector<std::shared_ptr<UITextField>> textFields;
    bool gravityDismissAnimation = true;
    std::optional<CGPoint> tempFrameOrigin;
    bool keyboardHasBeenShown = false;

private:
    // The nib's top-level objects, or none when the nib cannot be found or read.
    std::optional<std::vector<std::shared_ptr<UIResponder>>> loadNibAlertController();
    void build(const QString &title, const QString &description, const UIImage::Ptr &image,
               CardAlertControllerStyle style);
    friend class CardAlertRootView;
    void layoutCard();
};
