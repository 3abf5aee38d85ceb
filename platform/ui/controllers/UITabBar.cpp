/*
 * Builds the tab bar's item views from its items and lays them out in equal columns. Every change
 * goes through refresh: new items, a new selection, new colours, a tint change or an item's own
 * onChange. refresh discards all item views and makes new ones with makeItemView, wiring each so a
 * touch-up calls onSelect_ with its index. layoutSubviews finds each item's parts by the
 * accessibility identifiers "image", "title" and "badge", so those strings tie the two functions
 * together.
 */
#include "platform/ui/controllers/UITabBar.h"

#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controls/UIControl.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"

namespace {
constexpr CGFloat kImageSize = 25;
constexpr CGFloat kBadgeHeight = 18;

// One tab: a control holding the image, the title and the badge.
std::shared_ptr<UIControl> makeItemView(const UITabBarItem &item, bool selected, UIColor color)
{
    auto control = std::make_shared<UIControl>(CGRectZero);
    auto image = std::make_shared<UIImageView>(CGRectMake(0, 0, kImageSize, kImageSize));
    // When the chosen picture is null the image view stays empty; the other picture is not used
    // instead.
    const auto &picture = selected ? item.selectedImage() : item.image();
    if (picture)
        image->setImage(picture->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate));
    image->setTintColor(color);
    image->setContentMode(UIViewContentMode::scaleAspectFit);
    // The parts take no touches, so taps land on the control and fire its target.
    image->setUserInteractionEnabled(false);
    image->setAccessibilityIdentifier("image");
    control->addSubview(image);
    auto title = UILabel::make();
    title->setText(item.title());
    title->setFont(UIFont::systemFontOfSize(10));
    title->setTextColor(color);
    title->setTextAlignment(NSTextAlignment::center);
    title->setUserInteractionEnabled(false);
    title->setAccessibilityIdentifier("title");
    control->addSubview(title);
    if (item.badgeValue()) {
        auto badge = UILabel::make();
        badge->setText(*item.badgeValue());
        badge->setFont(UIFont::systemFontOfSize(13));
        badge->setTextColor(UIColor::whiteColor());
        badge->setTextAlignment(NSTextAlignment::center);
        badge->setBackgroundColor(UIColor::colorWithRed(1, 0.23, 0.19, 1));
        badge->layer()->setCornerRadius(kBadgeHeight / 2);
        badge->setClipsToBounds(true);
        badge->setUserInteractionEnabled(false);
        badge->setAccessibilityIdentifier("badge");
        control->addSubview(badge);
    }
    control->setEnabled(item.isEnabled());
    return control;
}
} // namespace

// The starting frame sits at the bottom of a 375×667 area, at y = 667 − 49 = 618, until the owner
// sets the real frame.
UITabBar::UITabBar() : UIView(CGRectMake(0, 667 - height, 375, height))
{
    hairline_ = UIView::make();
    hairline_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    addSubview(hairline_);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    refresh();
}

void UITabBar::setItems(const std::vector<std::shared_ptr<UITabBarItem>> &items)
{
    // Items being replaced lose their callback, so later changes to them no longer rebuild this
    // bar.
    for (auto &item : items_)
        item->setOnChange(nullptr);
    items_ = items;
    // While the bar is not yet owned by a shared_ptr, for example during construction, an empty
    // weak pointer is captured and those items' changes refresh nothing.
    std::weak_ptr<UIView> weakSelf = weak_from_this().expired()
                                         ? std::weak_ptr<UIView>()
                                         : std::weak_ptr<UIView>(sharedAs<UIView>());
    for (auto &item : items_)
        item->setOnChange([weakSelf] {
            if (auto self = weakSelf.lock())
                static_cast<UITabBar &>(*self).refresh();
        });
    refresh();
}

void UITabBar::setSelectedIndex(long index)
{
    selected_ = index;
    refresh();
}

void UITabBar::setBarTintColor(const std::optional<UIColor> &c)
{
    barTint_ = c;
    refresh();
}

void UITabBar::setUnselectedItemTintColor(const std::optional<UIColor> &c)
{
    unselectedTint_ = c;
    refresh();
}

std::shared_ptr<UIView> UITabBar::viewForItemAtIndex(long index) const
{
    // A negative or too-large index gives null.
    return index >= 0 && size_t(index) < itemViews_.size() ? itemViews_[size_t(index)] : nullptr;
}

void UITabBar::refresh()
{
    setBackgroundColor(barTint_.value_or(UIColor::colorWithRed(0.97, 0.97, 0.97, 1)));
    // Every rebuild throws away all item views, so any restyling done to the old views is lost.
    for (auto &v : itemViews_)
        v->removeFromSuperview();
    itemViews_.clear();
    const UIColor unselected = unselectedTint_.value_or(UIColor::colorWithWhite(0.57, 1));
    for (size_t i = 0; i < items_.size(); ++i) {
        // A selected_ outside the item range leaves every item unselected.
        const bool selected = long(i) == selected_;
        auto view = makeItemView(*items_[i], selected, selected ? tintColor() : unselected);
        // A weak capture keeps the control's closure from holding the bar that owns the control.
        std::weak_ptr<UIView> weakSelf = sharedAs<UIView>();
        const long index = long(i);
        // The index is captured by value, so each control reports its position as of the last
        // rebuild.
        view->addTarget(nullptr, [weakSelf, index](UIControl &) {
            if (auto self = weakSelf.lock()) {
                auto &bar = static_cast<UITabBar &>(*self);
                if (bar.onSelect_)
                    bar.onSelect_(index);
            }
        }, UIControlEventTouchUpInside);
        itemViews_.push_back(view);
        addSubview(view);
    }
    setNeedsLayout();
}

void UITabBar::layoutSubviews()
{
    const CGRect b = bounds();
    hairline_->setFrame(CGRectMake(0, 0, b.width(), 0.5));
    if (itemViews_.empty())
        return;
    // Example: a bounds width of 375 with 5 items gives columns 75 points wide.
    const CGFloat w = b.width() / CGFloat(itemViews_.size());
    for (size_t i = 0; i < itemViews_.size(); ++i) {
        auto &v = itemViews_[i];
        v->setFrame(CGRectMake(w * CGFloat(i), 0, w, height));
        for (auto &part : v->subviews()) {
            const auto &id = part->accessibilityIdentifier();
            if (id == QLatin1String("image"))
                part->setFrame(CGRectMake((w - kImageSize) / 2, 5, kImageSize, kImageSize));
            else if (id == QLatin1String("title"))
                part->setFrame(CGRectMake(0, 33, w, 13));
            else if (id == QLatin1String("badge")) {
                auto label = std::static_pointer_cast<UILabel>(part);
                // The badge is at least as wide as it is tall, so short text gets a circle. Longer
                // text widens it by 10 points over its fitted width, measured against a width of
                // 60.
                const CGFloat bw = std::max<CGFloat>(kBadgeHeight,
                                                     label->sizeThatFits({60, kBadgeHeight}).width + 10);
                // The badge's left edge is at column centre + 12.5 − 6, so x = 37.5 + 6.5 = 44
                // when w = 75, over the image's upper right corner.
                part->setFrame(CGRectMake(w / 2 + kImageSize / 2 - 6, 2, bw, kBadgeHeight));
            }
        }
    }
}
