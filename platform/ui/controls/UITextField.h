/*
 * Declares a text-field delegate with permissive defaults, the keyboard and border enums, and the
 * field control. The field keeps plain style fields whose setters request a redraw. The keyboard
 * type, return key, appearance and clear mode setters only store their value. The delegate is held
 * weakly and is consulted on the responder, edit and return paths.
 */
#pragma once

#include "UIControl.h"
#include "platform/ui/core/UIGraphics.h"

class UITextField;

enum class UIReturnKeyType { defaultKey, go, google, join, next, route, search, send, yahoo, done,
                             emergencyCall, continueKey };
enum class UITextBorderStyle { none, line, bezel, roundedRect };
enum class UIKeyboardType { defaultType, asciiCapable, numbersAndPunctuation, URL, numberPad,
                            phonePad, namePhonePad, emailAddress, decimalPad, webSearch };
enum class UIKeyboardAppearance { defaultAppearance, dark, light };
enum class UITextFieldViewMode { never, whileEditing, unlessEditing, always };

// Every method has the platform's default answer; a delegate overrides what it needs.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField &) { return true; }
    virtual void textFieldDidBeginEditing(UITextField &) {}
    virtual bool textFieldShouldEndEditing(UITextField &) { return true; }
    virtual void textFieldDidEndEditing(UITextField &) {}
    // range: start and length in the current text (UTF-16 units).
    virtual bool textFieldShouldChangeCharacters(UITextField &, int start, int length,
                                                 const QString &replacement)
    {
        (void)start; (void)length; (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(UITextField &) { return true; }
    // Returning false stops EditingDidEndOnExit from being sent when return is pressed.
    virtual bool textFieldShouldReturn(UITextField &) { return true; }
};

// A one-line text input. A tap makes it first responder (the window then shows the keyboard);
// typed text goes in at the end; return asks the delegate.
class UITextField : public UIControl {
public:
    explicit UITextField(const CGRect &frame = CGRectZero);
    static std::shared_ptr<UITextField> make(const CGRect &frame = CGRectZero)
    {
        return std::make_shared<UITextField>(frame);
    }

    const QString &text() const { return text_; }
    void setText(const QString &text);
    const QString &placeholder() const { return placeholder_; }
    void setPlaceholder(const QString &p);
    std::optional<UIColor> placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const std::optional<UIColor> &c);
    const UIFont &font() const { return font_; }
    void setFont(const UIFont &f);
    const UIColor &textColor() const { return textColor_; }
    void setTextColor(const UIColor &c);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment a);
    UIReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(UIReturnKeyType t) { returnKey_ = t; }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
    UIKeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
    void setKeyboardAppearance(UIKeyboardAppearance a) { keyboardAppearance_ = a; }
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle s);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s);
    UITextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(UITextFieldViewMode m) { clearMode_ = m; }
    // Reports editing_, which the responder methods set and clear only when the change succeeds.
    bool isEditing() const { return editing_; }
    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    // Stored weakly; an expired delegate behaves as none, so every default answer applies.
    void setDelegate(const std::weak_ptr<UITextFieldDelegate> &d) { delegate_ = d; }

    // A disabled field cannot become first responder.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool wantsKeyboard() const override { return true; }
    // Appends at the end and only while the field is first responder; empty text is ignored.
    void insertText(const QString &text) override;
    // Handles backspace, return and escape; any other key does nothing.
    void handleKeyCommand(UIKeyCommand key) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    void drawRect(const CGRect &rect) override;
    CGSize intrinsicContentSize() const override;

    // Text changes from typing, through the delegate's shouldChange (setText does not ask).
    void replaceCharacters(int start, int length, const QString &replacement);

private:
    // Returns the text as drawn, with bullets in place of characters when secure entry is on.
    QString displayText() const;
    // UTF-16 text; the range arguments to replaceCharacters and the delegate count in these units.
    QString text_;
    QString placeholder_;
    // When empty, the placeholder is drawn in a light grey.
    std::optional<UIColor> placeholderColor_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    UIReturnKeyType returnKey_ = UIReturnKeyType::defaultKey;
    UIKeyboardType keyboardType_ = UIKeyboardType::defaultType;
    UIKeyboardAppearance keyboardAppearance_ = UIKeyboardAppearance::defaultAppearance;
    // none draws the text flush with the edges; every other style insets it 7 points.
    UITextBorderStyle borderStyle_ = UITextBorderStyle::none;
    UITextFieldViewMode clearMode_ = UITextFieldViewMode::never;
    bool secure_ = false;
    // True between a successful become and resign; drawRect shows the caret only then.
    bool editing_ = false;
    std::weak_ptr<UITextFieldDelegate> delegate_;
};
