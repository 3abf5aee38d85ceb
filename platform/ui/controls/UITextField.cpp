/*
 * Implements a one-line text field as a control. A tap makes it first responder, typing and key
 * commands change text_ at its end through replaceCharacters, and drawRect paints the text or
 * placeholder, vertically centred, with a caret while editing. Delegate calls gate beginning and
 * ending editing, each change and return, and the matching control event follows each step that
 * goes through.
 */
#include "UITextField.h"

#include "platform/ui/core/TextLayout.h"

#include <QPainter>

UITextField::UITextField(const CGRect &frame) : UIControl(frame)
{
    setContentMode(UIViewContentMode::redraw);
    setOpaque(false);
}

void UITextField::setText(const QString &text)
{
    text_ = text;
    setNeedsDisplay();
}

void UITextField::setPlaceholder(const QString &p)
{
    placeholder_ = p;
    setNeedsDisplay();
}

void UITextField::setPlaceholderColor(const std::optional<UIColor> &c)
{
    placeholderColor_ = c;
    setNeedsDisplay();
}

void UITextField::setFont(const UIFont &f)
{
    font_ = f;
    setNeedsDisplay();
}

void UITextField::setTextColor(const UIColor &c)
{
    textColor_ = c;
    setNeedsDisplay();
}

void UITextField::setTextAlignment(NSTextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle s)
{
    borderStyle_ = s;
    if (s == UITextBorderStyle::roundedRect) {
        layer()->setCornerRadius(5);
        layer()->setBorderWidth(0.5);
        layer()->setBorderColor(UIColor::colorWithWhite(0.8, 1).CGColor());
        // The white background is added only when none is set, so a chosen colour survives.
        if (!backgroundColor())
            setBackgroundColor(UIColor::whiteColor());
    } else if (s == UITextBorderStyle::line || s == UITextBorderStyle::bezel) {
        layer()->setBorderWidth(1);
        layer()->setBorderColor(UIColor::blackColor().CGColor());
    } else {
        // Clears the border but keeps any corner radius set earlier.
        layer()->setBorderWidth(0);
    }
    setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool s)
{
    secure_ = s;
    setNeedsDisplay();
}

bool UITextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    // Keeps the field alive while delegate callbacks run, even if they drop its other owners.
    auto keep = shared_from_this();
    auto d = delegate();
    if (!canBecomeFirstResponder() || (d && !d->textFieldShouldBeginEditing(*this)))
        return false;
    // editing_, the delegate's didBegin and EditingDidBegin follow only if the base responder
    // change succeeds.
    if (!UIControl::becomeFirstResponder())
        return false;
    editing_ = true;
    setNeedsDisplay();
    // Fetched again because the delegate may have been released during the callbacks above.
    if (auto dd = delegate())
        dd->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this))
        return false;
    if (!UIControl::resignFirstResponder())
        return false;
    editing_ = false;
    setNeedsDisplay();
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

void UITextField::replaceCharacters(int start, int length, const QString &replacement)
{
    // Example: with 5 units of text, start 7 and length 3 become start 5 and length 0, which is an
    // append.
    start = std::clamp(start, 0, int(text_.size()));
    length = std::clamp(length, 0, int(text_.size()) - start);
    // A refusal leaves the text unchanged and sends no EditingChanged.
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, start, length, replacement))
        return;
    text_.replace(start, length, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::insertText(const QString &text)
{
    if (!isFirstResponder() || text.isEmpty())
        return;
    // Typing always appends, because the field keeps no cursor.
    replaceCharacters(int(text_.size()), 0, text);
}

void UITextField::handleKeyCommand(UIKeyCommand key)
{
    auto keep = shared_from_this();
    switch (key) {
    case UIKeyCommand::backspace:
        if (!text_.isEmpty()) {
            // A surrogate pair goes as one character.
            const int n = text_.size() >= 2 && text_.at(text_.size() - 1).isLowSurrogate() ? 2 : 1;
            replaceCharacters(int(text_.size()) - n, n, QString());
        }
        break;
    case UIKeyCommand::returnKey: {
        auto d = delegate();
        // No delegate counts as yes; this method sends EditingDidEndOnExit but does not resign
        // first responder itself.
        const bool go = !d || d->textFieldShouldReturn(*this);
        if (go)
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        break;
    }
    case UIKeyCommand::escape:
        resignFirstResponder();
        break;
    default:
        break;
    }
}

void UITextField::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    UIControl::touchesEnded(touches, event);
    // A disabled field still gets the base touch handling but never starts editing.
    if (isEnabled())
        becomeFirstResponder();
}

QString UITextField::displayText() const
{
    // Shows one bullet per UTF-16 unit, so a surrogate pair shows as two bullets.
    return secure_ ? QString(text_.size(), QChar(0x2022)) : text_;
}

void UITextField::drawRect(const CGRect &rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    const bool placeholder = text_.isEmpty();
    const QString shown = placeholder ? placeholder_ : displayText();
    // Any border style other than none insets the text 7 points on each side.
    const CGFloat inset = borderStyle_ == UITextBorderStyle::none ? 0 : 7;
    const CGRect area = CGRectInset(rect, inset, 0);
    NSStringAttributes a;
    a.font = font_;
    a.alignment = alignment_;
    a.lineBreakMode = NSLineBreakMode::byClipping;
    a.foregroundColor = placeholder ? placeholderColor_.value_or(UIColor::colorWithWhite(0.7, 1)) : textColor_;
    const CGSize used = layoutText(nullptr, shown, area, a, 1, 0);
    const CGRect line{{area.origin.x, area.origin.y + (area.size.height - used.height) / 2},
                      {area.size.width, used.height}};
    QPainter &p = c->painter();
    if (!shown.isEmpty())
        layoutText(&p, shown, line, a, 1, 0);
    if (editing_) {
        // The caret after the text (or at the alignment's start when empty).
        const bool rtl = shown.isRightToLeft();
        CGFloat x;
        // Empty text puts the caret at the alignment's start edge; otherwise the caret sits after
        // the text, e.g. 40-point-wide left-aligned text in an area starting at x 7 puts it at x
        // 47.
        if (placeholder)
            x = alignment_ == NSTextAlignment::center ? area.midX()
                : (alignment_ == NSTextAlignment::right || rtl) ? area.maxX() - 1 : area.minX();
        else if (alignment_ == NSTextAlignment::center)
            x = rtl ? area.midX() - used.width / 2 : area.midX() + used.width / 2;
        else if (alignment_ == NSTextAlignment::right || (rtl && alignment_ != NSTextAlignment::left))
            x = rtl ? area.maxX() - used.width : area.maxX();
        else
            x = area.minX() + used.width;
        // The caret is 2 points wide and at least one line high, even over empty text, and drawn
        // in the tint colour.
        p.fillRect(QRectF(x, line.origin.y, 2, std::max<CGFloat>(used.height, font_.lineHeight())),
                   tintColor().qColor());
    }
}

CGSize UITextField::intrinsicContentSize() const
{
    // The field has no intrinsic width; e.g. a 20-point line height gives a height of 28.
    return {-1, font_.lineHeight() + 8};
}
