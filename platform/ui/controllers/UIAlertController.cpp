/*
 * Builds alerts and action sheets. Actions and text fields are collected before presentation.
 * loadView makes a dimmed full-screen view with a tap-catching background control, then buildCard
 * makes the card, the labels, the separators and one button per action, putting an action sheet's
 * cancel button on a card of its own. layout positions everything from the view's bounds and runs
 * again on each relayout of the container. A tap on a button, or on the background of a sheet,
 * goes through tapActionAtIndex, which allows one action per controller and runs its handler after
 * the dismissal.
 */
#include "platform/ui/controllers/UIAlertController.h"

#include "platform/ui/controllers/UIContainerView.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/controls/UITextField.h"
#include "platform/ui/core/UIScreen.h"

#include <QDebug>

namespace {
constexpr CGFloat kAlertWidth = 270;
constexpr CGFloat kPadding = 16;
constexpr CGFloat kAlertButton = 44;
constexpr CGFloat kSheetButton = 57;
constexpr CGFloat kFieldHeight = 28;

const UIColor &cardColor()
{
    static const UIColor c = UIColor::colorWithWhite(0.97, 0.98);
    return c;
}
const UIColor &separatorColor()
{
    static const UIColor c = UIColor::colorWithWhite(0.75, 1);
    return c;
}

UIColor colorFor(UIAlertActionStyle style)
{
    // Destructive titles use a red; every other style uses the same blue.
    return style == UIAlertActionStyle::destructive ? UIColor::colorWithRed(1, 0.23, 0.19, 1)
                                                    : UIColor::colorWithRed(0, 0.48, 1, 1);
}

std::shared_ptr<UILabel> textLabel(const QString &text, const UIFont &font)
{
    auto l = UILabel::make();
    l->setText(text);
    l->setFont(font);
    // Zero lines lets long titles and messages wrap; layout measures their height with
    // sizeThatFits.
    l->setNumberOfLines(0);
    l->setTextAlignment(NSTextAlignment::center);
    l->setTextColor(UIColor::blackColor());
    return l;
}

std::shared_ptr<UIView> separator()
{
    auto v = UIView::make();
    v->setBackgroundColor(separatorColor());
    // layout finds separators by this identifier, so no other subview of the card may carry it.
    v->setAccessibilityIdentifier("separator");
    return v;
}
} // namespace

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(const QString &title,
                                                              UIAlertActionStyle style,
                                                              Handler handler)
{
    auto a = std::make_shared<UIAlertAction>();
    a->title_ = title;
    a->style_ = style;
    a->handler_ = std::move(handler);
    return a;
}

UIAlertController::UIAlertController()
{
    setModalPresentationStyle(UIModalPresentationOverFullScreen);
    setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
}

UIAlertController::Ptr UIAlertController::alertControllerWithTitle(const std::optional<QString> &title,
                                                                   const std::optional<QString> &message,
                                                                   UIAlertControllerStyle style)
{
    auto a = std::make_shared<UIAlertController>();
    a->title_ = title;
    a->message_ = message;
    a->style_ = style;
    return a;
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction> &action)
{
    // A null action is ignored.
    if (!action)
        return;
    if (action->style() == UIAlertActionStyle::cancel)
        for (auto &a : actions_)
            if (a->style() == UIAlertActionStyle::cancel) {
                // The platform refuses a second cancel action; keep the first.
                qWarning("UIAlertController can only have one action with a style of cancel");
                return;
            }
    actions_.push_back(action);
}

void UIAlertController::addTextFieldWithConfigurationHandler(std::function<void(UITextField &)> configure)
{
    // Action sheets take no text fields, so the request is ignored with a warning.
    if (style_ != UIAlertControllerStyle::alert) {
        qWarning("Text fields can only be added to an alert controller of style alert");
        return;
    }
    auto field = UITextField::make(CGRectZero);
    field->setFont(UIFont::systemFontOfSize(13));
    field->setBackgroundColor(UIColor::whiteColor());
    field->setBorderStyle(UITextBorderStyle::line);
    // The configuration runs now, so whatever it sets on the field is already in place when
    // buildCard adds the field to the card.
    if (configure)
        configure(*field);
    textFields_.push_back(field);
}

std::shared_ptr<UIButton> UIAlertController::buttonForActionAtIndex(size_t i) const
{
    // Indexes follow the order of actions_, including a sheet's cancel button. The result is null
    // past the end or before buildCard has run.
    return i < buttons_.size() ? buttons_[i] : nullptr;
}

void UIAlertController::tapActionAtIndex(size_t i)
{
    // A tap that is out of range, comes after an action was already taken, or hits a disabled
    // action does nothing, so a double tap runs only one handler.
    if (i >= actions_.size() || acted_ || !actions_[i]->isEnabled())
        return;
    acted_ = true;
    auto action = actions_[i];
    auto keep = shared_from_this();
    // The handler runs in the dismissal's completion, after the alert has gone.
    dismissViewControllerAnimated(true, [action] {
        if (action->handler())
            action->handler()(*action);
    });
}

void UIAlertController::tapOutside()
{
    // Alerts ignore background taps. A sheet without a cancel action ignores them too; a sheet
    // with one behaves as if cancel were tapped.
    if (style_ != UIAlertControllerStyle::actionSheet)
        return;
    for (size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i]->style() == UIAlertActionStyle::cancel) {
            tapActionAtIndex(i);
            return;
        }
}

UIStatusBarStyle UIAlertController::preferredStatusBarStyle() const
{
    // The alert keeps the look of what it covers.
    if (auto p = presentingViewController())
        return p->preferredStatusBarStyle();
    return UIStatusBarStyleDefault;
}

void UIAlertController::loadView()
{
    auto view = std::make_shared<UIContainerView>(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    // The view's callbacks hold only weak references, so they do not keep the controller alive.
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    view->setOnLayout([weakSelf] {
        if (auto s = weakSelf.lock())
            static_cast<UIAlertController &>(*s).layout();
    });
    // A tap on the dimmed background: a control under the card catches it.
    auto background = std::make_shared<UIControl>(CGRectZero);
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    background->setFrame(view->bounds());
    background->addTarget(nullptr, [weakSelf](UIControl &) {
        if (auto s = weakSelf.lock())
            static_cast<UIAlertController &>(*s).tapOutside();
    }, UIControlEventTouchUpInside);
    // Added first, so the cards added later by buildCard sit above it and only taps outside the
    // cards reach it.
    view->addSubview(background);

    setView(view);
    buildCard();
}

void UIAlertController::replaceActions(std::vector<std::shared_ptr<UIAlertAction>> actions,
                                       const std::optional<QString> &message)
{
    // Clearing first and re-adding through addAction applies the one-cancel rule to the new list.
    actions_.clear();
    message_ = message;
    for (auto &a : actions)
        addAction(a);
    // After an action has been taken, the card on screen is left as it is while the alert goes.
    if (viewIfLoaded() && !acted_)
        buildCard();
}

void UIAlertController::buildCard()
{
    auto view = viewIfLoaded();
    if (!view)
        return;
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    // Old cards are removed, so a rebuild from replaceActions replaces them rather than stacking
    // new ones on top.
    if (card_)
        card_->removeFromSuperview();
    if (cancelCard_)
        cancelCard_->removeFromSuperview();
    cancelCard_.reset();
    card_ = UIView::make();
    card_->setBackgroundColor(cardColor());
    card_->layer()->setCornerRadius(13);
    card_->setClipsToBounds(true);
    view->addSubview(card_);
    const bool sheet = style_ == UIAlertControllerStyle::actionSheet;
    if (title_ && !title_->isEmpty()) {
        auto l = textLabel(*title_, sheet ? UIFont::boldSystemFontOfSize(13) : UIFont::boldSystemFontOfSize(17));
        if (sheet)
            l->setTextColor(UIColor::colorWithWhite(0.45, 1));
        l->setAccessibilityIdentifier("title");
        card_->addSubview(l);
    }
    if (message_ && !message_->isEmpty()) {
        auto l = textLabel(*message_, UIFont::systemFontOfSize(13));
        if (sheet)
            l->setTextColor(UIColor::colorWithWhite(0.45, 1));
        l->setAccessibilityIdentifier("message");
        card_->addSubview(l);
    }
    for (auto &f : textFields_)
        card_->addSubview(f);
    // buttons_ is rebuilt in the order of actions_, so index i refers to the same action in both,
    // and the captured i stays valid until the next rebuild.
    buttons_.clear();
    for (size_t i = 0; i < actions_.size(); ++i) {
        const auto &a = actions_[i];
        auto b = std::make_shared<UIButton>(CGRectZero);
        b->setTitle(a->title(), UIControlStateNormal);
        b->setTitleColor(colorFor(a->style()), UIControlStateNormal);
        b->setTitleColor(UIColor::colorWithWhite(0.6, 1), UIControlStateDisabled);
        // Cancel and the preferred action get bold titles.
        const bool bold = a->style() == UIAlertActionStyle::cancel || a == preferred_;
        const CGFloat size = sheet ? 20 : 17;
        b->titleLabel()->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
        // The enabled state is copied when the card is built; tapActionAtIndex still checks the
        // action itself.
        b->setEnabled(a->isEnabled());
        b->addTarget(nullptr, [weakSelf, i](UIControl &) {
            if (auto s = weakSelf.lock())
                static_cast<UIAlertController &>(*s).tapActionAtIndex(i);
        }, UIControlEventTouchUpInside);
        buttons_.push_back(b);
    }
    // An action sheet's cancel button sits on a card of its own below the others.
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (sheet && actions_[i]->style() == UIAlertActionStyle::cancel) {
            cancelCard_ = UIView::make();
            cancelCard_->setBackgroundColor(UIColor::whiteColor());
            cancelCard_->layer()->setCornerRadius(13);
            cancelCard_->setClipsToBounds(true);
            cancelCard_->addSubview(buttons_[i]);
            view->addSubview(cancelCard_);
        } else {
            // Each on-card button gets a separator added just before it. The card's separators
            // therefore match its buttons one to one, which layout relies on when it indexes them
            // together.
            card_->addSubview(separator());
            card_->addSubview(buttons_[i]);
        }
    }
    layout();
}

void UIAlertController::layout()
{
    auto view = viewIfLoaded();
    if (!view || !card_)
        return;
    const CGRect b = view->bounds();
    const bool sheet = style_ == UIAlertControllerStyle::actionSheet;
    // A sheet spans the view minus 8 points on each side, up to 359: 359 on a 375-point screen and
    // 304 on a 320-point one. An alert is always 270 wide.
    const CGFloat width = sheet ? std::min<CGFloat>(b.width() - 16, 359) : kAlertWidth;
    const CGFloat buttonHeight = sheet ? kSheetButton : kAlertButton;
    CGFloat y = 0;
    bool text = false;
    // Labels are taken in subview order, title before message; any other label is skipped.
    for (auto &v : card_->subviews())
        if (auto l = std::dynamic_pointer_cast<UILabel>(v)) {
            if (l->accessibilityIdentifier() != QLatin1String("title") &&
                l->accessibilityIdentifier() != QLatin1String("message"))
                continue;
            // The first label gets 20 points above it in an alert, or 14 in a sheet; each later
            // label gets 4.
            y += text ? 4 : (sheet ? 14 : 20);
            const CGSize s = l->sizeThatFits({width - 2 * kPadding, 1000});
            l->setFrame(CGRectMake(kPadding, y, width - 2 * kPadding, s.height));
            y += s.height;
            text = true;
        }
    if (text)
        y += sheet ? 14 : 20;
    for (auto &f : textFields_) {
        f->setFrame(CGRectMake(kPadding, y, width - 2 * kPadding, kFieldHeight));
        y += kFieldHeight + 8;
    }
    // Each field is 28 points tall with 8 points after it, plus 8 more after the last, so two
    // fields take 80 points.
    if (!textFields_.empty())
        y += 8;
    // Buttons on the card (not the sheet's cancel): two side by side in an alert, else stacked.
    std::vector<std::shared_ptr<UIButton>> onCard;
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (!(sheet && actions_[i]->style() == UIAlertActionStyle::cancel))
            onCard.push_back(buttons_[i]);
    std::vector<std::shared_ptr<UIView>> separators;
    for (auto &v : card_->subviews())
        if (v->accessibilityIdentifier() == QLatin1String("separator"))
            separators.push_back(v);
    // Exactly two on-card buttons in an alert sit side by side. One button, three or more, and
    // every sheet's buttons are stacked.
    const bool sideBySide = !sheet && onCard.size() == 2;
    for (size_t i = 0; i < onCard.size(); ++i) {
        if (sideBySide) {
            const CGFloat w = width / 2;
            // The first separator is the full-width line above the row and the second is the
            // vertical line between the halves. On a 270-point card the buttons sit at x 0 and
            // 135, each 135 wide.
            separators[i]->setFrame(i == 0 ? CGRectMake(0, y, width, 0.5) : CGRectMake(w, y, 0.5, buttonHeight));
            onCard[i]->setFrame(CGRectMake(w * CGFloat(i), y, w, buttonHeight));
        } else {
            // The top separator shows only when text or fields sit above it; every later separator
            // divides two buttons.
            const bool separated = text || !textFields_.empty() || i > 0;
            separators[i]->setFrame(separated ? CGRectMake(0, y, width, 0.5) : CGRectZero);
            onCard[i]->setFrame(CGRectMake(0, y, width, buttonHeight));
            y += buttonHeight;
        }
    }
    if (sideBySide)
        y += buttonHeight;
    if (sheet) {
        CGFloat bottom = b.height() - 8;
        if (cancelCard_) {
            // A sheet is built up from the bottom: an 8-point margin, the cancel card, 8 more
            // points, then the main card, whose top sits its content height above that.
            cancelCard_->setFrame(CGRectMake((b.width() - width) / 2, bottom - kSheetButton, width, kSheetButton));
            cancelCard_->subviews().front()->setFrame(CGRectMake(0, 0, width, kSheetButton));
            bottom -= kSheetButton + 8;
        }
        card_->setFrame(CGRectMake((b.width() - width) / 2, bottom - y, width, y));
        // With no title or message and no buttons other than cancel, the main card has no height
        // and is hidden.
        card_->setHidden(y <= 0);
    } else {
        // An alert's card is centred both ways in the view.
        card_->setFrame(CGRectMake((b.width() - width) / 2, (b.height() - y) / 2, width, y));
    }
}

void UIAlertController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // The first text field takes focus once the alert is on screen.
    if (!textFields_.empty())
        textFields_.front()->becomeFirstResponder();
}

void UIAlertController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (auto v = viewIfLoaded())
        v->endEditing(true); // the keyboard goes with the alert
}
