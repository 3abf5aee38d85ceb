/*
 * Declares a search-bar delegate whose methods default to allowing or doing nothing, the bar's
 * style enums, and the bar itself. The bar is both a view and its own text field's delegate. It
 * holds its delegate weakly, so the caller must keep the delegate alive.
 */
#pragma once

#include "UIButton.h"
#include "UITextField.h"

class UISearchBar;

// Each should-method allows by default and the others do nothing, so a delegate overrides only
// what it needs.
class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar &) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar &) {}
    virtual bool searchBarShouldEndEditing(UISearchBar &) { return true; }
    virtual void searchBarTextDidEndEditing(UISearchBar &) {}
    virtual void searchBarTextDidChange(UISearchBar &, const QString &searchText) { (void)searchText; }
    virtual void searchBarSearchButtonClicked(UISearchBar &) {}
    virtual void searchBarCancelButtonClicked(UISearchBar &) {}
};

enum class UISearchBarStyle { defaultStyle, prominent, minimal };
enum class UIBarStyle { defaultStyle, black };

// A search field with an optional cancel button. Typing reports textDidChange; return reports the
// search button; the cancel button reports cancel.
class UISearchBar : public UIView, public UITextFieldDelegate {
public:
    explicit UISearchBar(const CGRect &frame = CGRectZero);
    static std::shared_ptr<UISearchBar> make(const CGRect &frame = CGRectZero);

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &p);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool show, bool animated = false);
    UISearchBarStyle searchBarStyle() const { return style_; }
    void setSearchBarStyle(UISearchBarStyle s);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle s);
    std::optional<UIColor> barTintColor() const { return barTint_; }
    void setBarTintColor(const std::optional<UIColor> &c);
    UIKeyboardAppearance keyboardAppearance() const;
    void setKeyboardAppearance(UIKeyboardAppearance a);
    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    // Stored weakly: once the delegate's owners release it, the bar stops reporting.
    void setDelegate(const std::weak_ptr<UISearchBarDelegate> &d) { delegate_ = d; }

    // Giving the field a different delegate through this pointer would replace the bar, which is
    // the only route by which field events reach the search-bar delegate.
    const std::shared_ptr<UITextField> &searchTextField() const { return field_; }
    const std::shared_ptr<UIButton> &cancelButton() const { return cancel_; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const;
    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    // Wiring on entering a superview covers bars built with the constructor instead of make.
    void didMoveToSuperview() override { wire(); }

    // The field reports to the bar.
    bool textFieldShouldBeginEditing(UITextField &) override;
    void textFieldDidBeginEditing(UITextField &) override;
    bool textFieldShouldEndEditing(UITextField &) override;
    void textFieldDidEndEditing(UITextField &) override;
    bool textFieldShouldReturn(UITextField &) override;

private:
    void wire();
    void applyStyle();
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<UIButton> cancel_;
    std::weak_ptr<UISearchBarDelegate> delegate_;
    bool showsCancel_ = false;
    // Set by the first wire() call so the delegate and the targets are never added twice.
    bool wired_ = false;
    UISearchBarStyle style_ = UISearchBarStyle::defaultStyle;
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    std::optional<UIColor> barTint_;
};
