#pragma once

#include "platform/ui/controls/UIButton.h"

#include <functional>
#include <memory>
#include <optional>

enum class CardAlertActionStyle : int {
    default_ = 0, // accent title; the card spins clockwise when it falls
    cancel = 1,   // gray title; the card spins counter-clockwise
};
// None for any raw value but 0 and 1.
std::optional<CardAlertActionStyle> CardAlertActionStyleFromRaw(int raw);

// A button of the card alert's stack: a title in "Droid Arabic Kufi" 17 coloured by its style, a
// thin line along its top edge, and an optional action run when it is tapped. Made in code only:
// no storyboard or nib can make one.
class CardAlertAction : public UIButton {
public:
    using Action = std::function<void()>;

    static std::shared_ptr<CardAlertAction> make(const QString &title, CardAlertActionStyle style,
                                                 Action action);
    CardAlertAction(const QString &title, CardAlertActionStyle style, Action action);

    Action action;
    CardAlertActionStyle actionStyle = CardAlertActionStyle::cancel;
    std::shared_ptr<UIImageView> separator = std::make_shared<UIImageView>();

    void tapped(UIControl &sender);
    // Needs the button's shared owner for its constraints: make() calls it.
    void addSeparator();

    static UIColor titleColorForStyle(CardAlertActionStyle style);
};
