/*
 * Combines a rounded text field and a hidden system cancel button into a search bar and passes
 * their events on to the search-bar delegate. wire() makes the bar the field's delegate and adds
 * target closures. make, layout, first-responder requests, setShowsCancelButton and moving to a
 * superview all call wire(), and wired_ turns repeat calls into no-ops. Text, placeholder and
 * keyboard settings go straight to the field; applyStyle recolours the bar and the field.
 */
#include "UISearchBar.h"

#include "platform/foundation/NSBundle.h"

UISearchBar::UISearchBar(const CGRect &frame) : UIView(frame)
{
    field_ = std::make_shared<UITextField>(CGRectZero);
    field_->setBorderStyle(UITextBorderStyle::roundedRect);
    field_->setReturnKeyType(UIReturnKeyType::search);
    field_->setFont(UIFont::systemFontOfSize(14));
    cancel_ = UIButton::buttonWithType(UIButtonType::system);
    cancel_->setTitle(NSBundle::mainBundle().localizedStringForKey(QStringLiteral("Cancel"), QStringLiteral("Cancel")),
                      UIControlStateNormal);
    cancel_->setHidden(true);
    addSubview(field_);
    addSubview(cancel_);
    // Runs after the field exists because it sets the field's colours.
    applyStyle();
}

std::shared_ptr<UISearchBar> UISearchBar::make(const CGRect &frame)
{
    auto bar = std::make_shared<UISearchBar>(frame);
    bar->wire();
    return bar;
}

// The field's delegate and the cancel button need this bar's shared pointer, so they are wired
// when the bar is first used rather than in the constructor.
void UISearchBar::wire()
{
    if (wired_)
        return;
    wired_ = true;
    auto self = std::static_pointer_cast<UISearchBar>(shared_from_this());
    field_->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
    // Weak captures keep the closures from holding the bar alive; once the bar is gone they do
    // nothing.
    std::weak_ptr<UISearchBar> weak = self;
    field_->addTarget(self, [weak](UIControl &f) {
        if (auto bar = weak.lock())
            if (auto d = bar->delegate())
                d->searchBarTextDidChange(*bar, static_cast<UITextField &>(f).text());
    }, UIControlEventEditingChanged);
    cancel_->addTarget(self, [weak](UIControl &) {
        if (auto bar = weak.lock())
            if (auto d = bar->delegate())
                d->searchBarCancelButtonClicked(*bar);
    }, UIControlEventTouchUpInside);
}

QString UISearchBar::text() const
{
    return field_->text();
}

void UISearchBar::setText(const QString &text)
{
    field_->setText(text);
}

QString UISearchBar::placeholder() const
{
    return field_->placeholder();
}

void UISearchBar::setPlaceholder(const QString &p)
{
    field_->setPlaceholder(p);
}

void UISearchBar::setShowsCancelButton(bool show, bool)
{
    wire();
    showsCancel_ = show;
    // layoutSubviews reserves room for the button only when showsCancel_ is set, so hiding it and
    // laying out again is enough.
    cancel_->setHidden(!show);
    setNeedsLayout();
}

void UISearchBar::setSearchBarStyle(UISearchBarStyle s)
{
    style_ = s;
    applyStyle();
}

void UISearchBar::setBarStyle(UIBarStyle s)
{
    barStyle_ = s;
    applyStyle();
}

void UISearchBar::setBarTintColor(const std::optional<UIColor> &c)
{
    barTint_ = c;
    applyStyle();
}

UIKeyboardAppearance UISearchBar::keyboardAppearance() const
{
    return field_->keyboardAppearance();
}

void UISearchBar::setKeyboardAppearance(UIKeyboardAppearance a)
{
    field_->setKeyboardAppearance(a);
}

void UISearchBar::applyStyle()
{
    const bool dark = barStyle_ == UIBarStyle::black;
    // Minimal style clears the background whatever the tint; otherwise an explicit bar tint wins
    // over the built-in grey or near-black.
    if (style_ == UISearchBarStyle::minimal)
        setBackgroundColor(std::nullopt);
    else if (barTint_)
        setBackgroundColor(*barTint_);
    else
        setBackgroundColor(dark ? UIColor::colorWithWhite(0.1, 1) : UIColor::colorWithRed(0.79, 0.79, 0.81, 1));
    // The field's colours follow only the bar style.
    field_->setBackgroundColor(dark ? UIColor::colorWithWhite(0.25, 1) : UIColor::whiteColor());
    field_->setTextColor(dark ? UIColor::whiteColor() : UIColor::blackColor());
}

bool UISearchBar::becomeFirstResponder()
{
    wire();
    return field_->becomeFirstResponder();
}

bool UISearchBar::resignFirstResponder()
{
    return field_->resignFirstResponder();
}

bool UISearchBar::isFirstResponder() const
{
    return field_->isFirstResponder();
}

void UISearchBar::layoutSubviews()
{
    wire();
    const CGRect b = bounds();
    // Example: a width of 320 with a 60-point cancel button puts the button at x 252 and the field
    // at x 8, 236 wide, ending 8 points before the button.
    CGFloat right = b.size.width - 8;
    if (showsCancel_) {
        const CGSize c = cancel_->intrinsicContentSize();
        cancel_->setFrame({{right - c.width, (b.size.height - c.height) / 2}, c});
        right -= c.width + 8;
    }
    // The field is 28 points tall and vertically centred, and its width never goes below 0.
    field_->setFrame({{8, (b.size.height - 28) / 2}, {std::max<CGFloat>(0, right - 8), 28}});
}

CGSize UISearchBar::sizeThatFits(CGSize size) const
{
    return {size.width, 44};
}

bool UISearchBar::textFieldShouldBeginEditing(UITextField &)
{
    auto d = delegate();
    // With no delegate, editing is allowed; a false answer makes the field refuse to become first
    // responder.
    return !d || d->searchBarShouldBeginEditing(*this);
}

void UISearchBar::textFieldDidBeginEditing(UITextField &)
{
    if (auto d = delegate())
        d->searchBarTextDidBeginEditing(*this);
}

bool UISearchBar::textFieldShouldEndEditing(UITextField &)
{
    auto d = delegate();
    return !d || d->searchBarShouldEndEditing(*this);
}

void UISearchBar::textFieldDidEndEditing(UITextField &)
{
    if (auto d = delegate())
        d->searchBarTextDidEndEditing(*this);
}

bool UISearchBar::textFieldShouldReturn(UITextField &)
{
    if (auto d = delegate())
        d->searchBarSearchButtonClicked(*this);
    // Returns true so the field sends EditingDidEndOnExit after the delegate has been told.
    return true;
}
