/*
 * Lays out the navigation bar: a background, a bottom hairline, a centred title label or title
 * view, a back button, and one view per left and right bar item of the top navigation item. Any
 * change (items, tint, title attributes, or an item or navigation item reporting a change) reruns
 * refresh, which discards and rebuilds every item view; layoutSubviews then places the left group
 * from the left edge, the right group from the right edge, and centres the title in what remains.
 * Bar-level settings beat the appearance proxy except for tint, where the proxy wins.
 */
#include "platform/ui/controllers/UINavigationBar.h"

#include "platform/foundation/NSBundle.h"
#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UILabel.h"

#include <algorithm>

namespace {
// Inset of the outermost items from either bar edge.
constexpr CGFloat kMargin = 8;
// Gap between neighbouring items.
constexpr CGFloat kItemSpacing = 8;
// Width given to a button that shows only an image.
constexpr CGFloat kImageItemSize = 30;

std::shared_ptr<UIButton> buttonFor(UIBarButtonItem &item, const UIColor &tint)
{
    auto button = std::make_shared<UIButton>(CGRectZero);
    // The item's own tint beats the bar's.
    const UIColor color = item.tintColor().value_or(tint);
    if (item.image()) {
        // A bar item's image is a template, drawn in the item's tint as on the platform (a clear
        // tint hides it), unless the image asks to keep its own colours.
        UIImage::Ptr image = item.image();
        // Only automatic images are forced to template; other rendering modes are kept.
        if (image->renderingMode() == UIImageRenderingMode::automatic)
            image = image->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate);
        button->setImage(image, UIControlStateNormal);
        button->setTintColor(color);
    } else {
        button->setTitle(item.title(), UIControlStateNormal);
        button->setTitleColor(color, UIControlStateNormal);
        // Disabled titles draw at 30% of the colour's alpha.
        button->setTitleColor(color.colorWithAlphaComponent(0.3), UIControlStateDisabled);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    }
    button->setEnabled(item.isEnabled());
    // Needs the item owned by a shared_ptr, as the factories ensure; the weak capture keeps the
    // button from owning its item.
    std::weak_ptr<UIBarButtonItem> weakItem = item.shared_from_this();
    button->addTarget(nullptr, [weakItem](UIControl &) {
        if (auto i = weakItem.lock())
            i->sendAction();
    }, UIControlEventTouchUpInside);
    return button;
}
} // namespace

// refresh runs here before any shared_ptr owns the bar, so the weak references it takes stay empty
// and those first hooks do nothing.
UINavigationBar::UINavigationBar() : UIView(CGRectMake(0, 0, 375, 20 + height))
{
    titleLabel_ = UILabel::make();
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    addSubview(titleLabel_);
    hairline_ = UIView::make();
    addSubview(hairline_);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    refresh();
}

// One process-wide proxy, made on first use; its values apply wherever the bar has none of its
// own.
UINavigationBarAppearance &UINavigationBar::appearance()
{
    static UINavigationBarAppearance proxy;
    return proxy;
}

void UINavigationBar::setTitleTextAttributes(const NSStringAttributes &a)
{
    titleAttributes_ = a;
    // From now on the proxy's title attributes are ignored entirely; fields left unset fall
    // straight to the defaults below.
    ownTitleAttributes_ = true;
    refresh();
}

void UINavigationBar::setBarTintColor(const std::optional<UIColor> &c)
{
    barTint_ = c;
    refresh();
}

UIColor UINavigationBar::effectiveTint() const
{
    // Unlike the bar tint, a proxy tint overrides the bar's own.
    if (appearance().tintColor)
        return *appearance().tintColor;
    return tintColor();
}

void UINavigationBar::setItems(std::shared_ptr<UINavigationItem> top,
                               std::shared_ptr<UINavigationItem> back, std::function<void()> onBack)
{
    // The old top item's hook is cleared so it stops refreshing this bar; the same item passed
    // again is simply hooked again.
    if (top_ && top_ != top)
        top_->setOnChange(nullptr);
    top_ = std::move(top);
    back_ = std::move(back);
    onBack_ = std::move(onBack);
    if (top_) {
        std::weak_ptr<UIView> weakSelf = sharedAs<UIView>();
        top_->setOnChange([weakSelf] {
            if (auto self = weakSelf.lock())
                std::static_pointer_cast<UINavigationBar>(self)->refresh();
        });
    }
    refresh();
}

void UINavigationBar::refresh()
{
    const auto &proxy = appearance();
    // Bar's own tint, then the proxy's, then dark grey for a black bar or near-white otherwise.
    const auto bar = barTint_ ? barTint_ : proxy.barTintColor;
    setBackgroundColor(bar.value_or(black_ ? UIColor::colorWithWhite(0.1, 1)
                                           : UIColor::colorWithRed(0.97, 0.97, 0.97, 1)));
    hairline_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));

    const NSStringAttributes &attrs = ownTitleAttributes_ ? titleAttributes_
                                                          : proxy.titleTextAttributes;
    titleLabel_->setFont(attrs.font.value_or(UIFont::boldSystemFontOfSize(17)));
    titleLabel_->setTextColor(attrs.foregroundColor.value_or(black_ ? UIColor::whiteColor()
                                                                    : UIColor::blackColor()));
    titleLabel_->setText(top_ ? top_->title() : QString());

    // Every refresh removes and rebuilds all item views rather than patching them.
    for (auto &v : itemViews_)
        v->removeFromSuperview();
    itemViews_.clear();
    if (titleView_)
        titleView_->removeFromSuperview();
    titleView_ = top_ ? top_->titleView() : nullptr;
    if (titleView_)
        addSubview(titleView_);
    // A title view replaces the label, which is hidden while one is set.
    titleLabel_->setHidden(titleView_ != nullptr);
    backButton_.reset();

    const UIColor tint = effectiveTint();
    // An item changed after it is shown (enabled, tint, image...) is drawn again.
    // (Weak: the bar also refreshes while it is being made, before anything owns it.)
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    // setOnChange replaces any earlier hook, so an item shown on several bars refreshes only the
    // last bar that drew it.
    const auto follow = [weakSelf](UIBarButtonItem &item) {
        item.setOnChange([weakSelf] {
            if (auto self = weakSelf.lock())
                std::static_pointer_cast<UINavigationBar>(self)->refresh();
        });
    };
    if (top_) {
        for (auto &item : top_->leftBarButtonItems()) {
            // A custom view is used as is; other items get a fresh button, recorded with setView
            // so popovers can anchor to it.
            auto v = item->customView() ? item->customView() : buttonFor(*item, tint);
            item->setView(v);
            follow(*item);
            itemViews_.push_back(v);
        }
        // Left items take the place of the back button; it also needs a previous item and no
        // hidesBackButton.
        if (top_->leftBarButtonItems().empty() && back_ && !top_->hidesBackButton()) {
            backButton_ = std::make_shared<UIButton>(CGRectZero);
            // Back item's title first, then the previous item's title, then a localized "Back": a
            // previous item titled "Inbox" with no back item shows "‹ Inbox".
            const QString title = back_->backBarButtonItem() ? back_->backBarButtonItem()->title()
                                  : back_->title().isEmpty()
                                      ? NSBundle::mainBundle().localizedStringForKey(QStringLiteral("Back"), QStringLiteral("Back"))
                                                             : back_->title();
            backButton_->setTitle(QStringLiteral("‹ ") + title, UIControlStateNormal);
            backButton_->setTitleColor(tint, UIControlStateNormal);
            backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
            // The callback is copied so the button does not reach back into the bar.
            auto onBack = onBack_;
            backButton_->addTarget(nullptr, [onBack](UIControl &) {
                if (onBack)
                    onBack();
            }, UIControlEventTouchUpInside);
            // Placed between the left and right items, so layout's leftCount includes it in the
            // left group.
            itemViews_.push_back(backButton_);
        }
        for (auto &item : top_->rightBarButtonItems()) {
            auto v = item->customView() ? item->customView() : buttonFor(*item, tint);
            item->setView(v);
            follow(*item);
            itemViews_.push_back(v);
        }
    }
    for (auto &v : itemViews_)
        addSubview(v);
    setNeedsLayout();
}

void UINavigationBar::layoutSubviews()
{
    const CGRect b = bounds();
    // The hairline is half a point tall along the bar's bottom edge.
    hairline_->setFrame(CGRectMake(0, b.height() - 0.5, b.width(), 0.5));
    // The bar reaches under the status bar; its contents sit in the bottom 44 points.
    const CGFloat top = std::max<CGFloat>(0, b.height() - height);
    CGFloat left = kMargin, right = b.width() - kMargin;
    // Image-only buttons get the fixed width; other buttons measure their title (up to 200 wide),
    // other views keep their frame width, all clamped to 20..140: a zero-width custom view gets
    // 20, a title measuring 180 gets 140.
    auto widthOf = [](const std::shared_ptr<UIView> &v) {
        auto button = std::dynamic_pointer_cast<UIButton>(v);
        if (button && button->currentImage() && button->currentTitle().isEmpty())
            return kImageItemSize;
        CGFloat w = button ? button->sizeThatFits({200, height}).width : v->frame().width();
        return std::clamp<CGFloat>(w, 20, 140);
    };
    size_t index = 0;
    // itemViews_ holds the left items, then the back button, then the right items; the first
    // leftCount go left.
    const size_t leftCount = top_ ? top_->leftBarButtonItems().size() + (backButton_ ? 1 : 0) : 0;
    for (auto &v : itemViews_) {
        const CGFloat w = widthOf(v);
        // Non-button views keep a nonzero height up to the band's; buttons fill the band; both are
        // centred in it.
        const CGFloat h = std::min<CGFloat>(v->frame().height() > 0 && !std::dynamic_pointer_cast<UIButton>(v)
                                                ? v->frame().height() : height, height);
        if (index < leftCount) {
            v->setFrame(CGRectMake(left, top + (height - h) / 2, w, h));
            left += w + kItemSpacing;
        } else {
            // Right items are placed inward from the right edge, so the first right item is the
            // rightmost: on a 375-wide bar a 30-wide item sits at x 337 and the next right edge is
            // 329.
            right -= w;
            v->setFrame(CGRectMake(right, top + (height - h) / 2, w, h));
            right -= kItemSpacing;
        }
        ++index;
    }
    // The title stays centred on the bar while the items leave room for it.
    const CGFloat room = std::max<CGFloat>(0, std::min(b.width() / 2 - left, right - b.width() / 2));
    if (titleView_) {
        CGSize s = titleView_->frame().size;
        // A title view with no width takes the full 2 × room; a wider one is cut to it, and its
        // height is capped at the band.
        s.width = std::min(s.width > 0 ? s.width : 2 * room, 2 * room);
        s.height = std::min(s.height > 0 ? s.height : height, height);
        titleView_->setFrame(CGRectMake((b.width() - s.width) / 2, top + (height - s.height) / 2,
                                        s.width, s.height));
    }
    titleLabel_->setFrame(CGRectMake(b.width() / 2 - room, top, 2 * room, height));
}
