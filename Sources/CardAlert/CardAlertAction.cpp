/*
 * Builds the card alert's buttons. The style picks the title colour, the constructor wires the tap
 * to the stored action, and make adds the top separator once a shared owner exists.
 */
#include "Sources/CardAlert/CardAlertAction.h"

#include "platform/ui/core/NSLayoutConstraint.h"

std::optional<CardAlertActionStyle> CardAlertActionStyleFromRaw(int raw)
{
    switch (raw) {
    case 0: return CardAlertActionStyle::default_;
    case 1: return CardAlertActionStyle::cancel;
    // Any other integer gives none, so callers must handle an unknown raw value.
    default: return std::nullopt;
    }
}

UIColor CardAlertAction::titleColorForStyle(CardAlertActionStyle style)
{
    if (style == CardAlertActionStyle::default_)
        return UIColor::colorWithRed(191 / 255.0, 51 / 255.0, 98 / 255.0, 1);
    return UIColor::grayColor();
}

std::shared_ptr<CardAlertAction> CardAlertAction::make(const QString &title,
                                                       CardAlertActionStyle style, Action action)
{
    auto button = std::make_shared<CardAlertAction>(title, style, std::move(action));
    // addSeparator needs sharedAs, which works only once make_shared has produced the owner, so it
    // cannot run inside the constructor.
    button->addSeparator();
    return button;
}

CardAlertAction::CardAlertAction(const QString &title, CardAlertActionStyle style, Action action)
    : UIButton(CGRectZero), action(std::move(action))
{
    // The sender is the button itself, so the pair needs no target to outlive.
    addTarget(nullptr, [](UIControl &sender) { static_cast<CardAlertAction &>(sender).tapped(sender); },
              UIControlEventTouchUpInside);
    setTitle(title, UIControlStateNormal);
    titleLabel()->setFont(UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 17));
    actionStyle = style;
    setTitleColor(titleColorForStyle(style), UIControlStateNormal);
}

void CardAlertAction::tapped(UIControl &)
{
    // A button made with an empty action runs nothing of its own when tapped.
    if (action)
        action();
}

void CardAlertAction::addSeparator()
{
    const auto self = sharedAs<UIView>();
    separator->setBackgroundColor(UIColor::lightGrayColor().colorWithAlphaComponent(0.2));
    addSubview(separator);
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    using A = NSLayoutAttribute;
    const auto eq = NSLayoutRelation::equal;
    NSLayoutConstraint::activateConstraints({
        NSLayoutConstraint::constraintWithItem(separator, A::top, eq, self, A::top, 1, 0),
        NSLayoutConstraint::constraintWithItem(separator, A::leading, eq, self, A::leadingMargin, 1, 8),
        NSLayoutConstraint::constraintWithItem(separator, A::trailing, eq, self, A::trailingMargin, 1, -8),
        NSLayoutConstraint::constraintWithItem(separator, A::height, eq, nullptr, A::notAnAttribute, 1, 1),
    });
}
