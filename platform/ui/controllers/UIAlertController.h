#pragma once

#include "platform/ui/controllers/UIViewController.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UIBarButtonItem;
class UIButton;
class UITextField;

enum class UIAlertControllerStyle { actionSheet = 0, alert = 1 };
inline constexpr auto UIAlertControllerStyleActionSheet = UIAlertControllerStyle::actionSheet;
inline constexpr auto UIAlertControllerStyleAlert = UIAlertControllerStyle::alert;

enum class UIAlertActionStyle { defaultStyle = 0, cancel = 1, destructive = 2 };
inline constexpr auto UIAlertActionStyleDefault = UIAlertActionStyle::defaultStyle;
inline constexpr auto UIAlertActionStyleCancel = UIAlertActionStyle::cancel;
inline constexpr auto UIAlertActionStyleDestructive = UIAlertActionStyle::destructive;

// One button of an alert; its handler runs once the alert has been dismissed.
class UIAlertAction final {
public:
    using Handler = std::function<void(UIAlertAction &)>;
    static std::shared_ptr<UIAlertAction> actionWithTitle(const QString &title,
                                                          UIAlertActionStyle style,
                                                          Handler handler = nullptr);
    const QString &title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    const Handler &handler() const { return handler_; }

private:
    QString title_;
    UIAlertActionStyle style_ = UIAlertActionStyle::defaultStyle;
    Handler handler_;
    bool enabled_ = true;
};

// Where an action sheet points when it shows as a popover (recorded; on this phone-sized screen
// sheets rise from the bottom).
struct UIPopoverPresentationController {
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect;
    std::weak_ptr<UIBarButtonItem> barButtonItem;
};

// The platform's alert and action sheet: a card with a title, a message, text fields (alerts
// only) and a button per action. Presenting it leaves the presenter on screen (no disappear
// calls). A tap on a button dismisses the alert and then runs the action's handler; a tap beside an
// action sheet counts as its cancel action; dismissing it in code runs no handler.
class UIAlertController : public UIViewController {
public:
    using Ptr = std::shared_ptr<UIAlertController>;
    UIAlertController();
    static Ptr alertControllerWithTitle(const std::optional<QString> &title,
                                        const std::optional<QString> &message,
                                        UIAlertControllerStyle style);

    std::optional<QString> title() const { return title_; }
    void setAlertTitle(const std::optional<QString> &t) { title_ = t; }
    const std::optional<QString> &message() const { return message_; }
    void setMessage(const std::optional<QString> &m) { message_ = m; }
    UIAlertControllerStyle preferredStyle() const { return style_; }

    void addAction(const std::shared_ptr<UIAlertAction> &action);
    const std::vector<std::shared_ptr<UIAlertAction>> &actions() const { return actions_; }
    std::shared_ptr<UIAlertAction> preferredAction() const { return preferred_; }
    void setPreferredAction(const std::shared_ptr<UIAlertAction> &a) { preferred_ = a; }
    // Alerts only (an action sheet with a text field is a programming error the platform rejects).
    void addTextFieldWithConfigurationHandler(std::function<void(UITextField &)> configure);
    const std::vector<std::shared_ptr<UITextField>> &textFields() const { return textFields_; }
    UIPopoverPresentationController &popoverPresentationController() { return popover_; }

    // Replaces the actions and the message; a shown alert rebuilds its card in place (a list that
    // changes while the user looks at it).
    void replaceActions(std::vector<std::shared_ptr<UIAlertAction>> actions,
                        const std::optional<QString> &message);
    // The button showing actions()[i] (tests tap it through the window).
    std::shared_ptr<UIButton> buttonForActionAtIndex(size_t i) const;
    // What a tap on that button does.
    void tapActionAtIndex(size_t i);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    UIStatusBarStyle preferredStatusBarStyle() const override;

private:
    void layout();
    void buildCard();
    void tapOutside();

    std::optional<QString> title_;
    std::optional<QString> message_;
    UIAlertControllerStyle style_ = UIAlertControllerStyle::alert;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::shared_ptr<UIAlertAction> preferred_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
    UIPopoverPresentationController popover_;
    std::shared_ptr<UIView> card_;
    std::shared_ptr<UIView> cancelCard_;
    bool acted_ = false;
};
