#pragma once

#include "platform/ui/core/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UITabBarItem;
class UIButton;

// The bar at the bottom of a tab bar controller: one button per item (image over title, badge at
// the image's corner); the selected one takes the tint colour.
class UITabBar : public UIView {
public:
    static constexpr CGFloat height = 49;

    UITabBar();

    void setItems(const std::vector<std::shared_ptr<UITabBarItem>> &items);
    const std::vector<std::shared_ptr<UITabBarItem>> &items() const { return items_; }
    long selectedIndex() const { return selected_; }
    void setSelectedIndex(long index);
    // Called with the index of a tapped item (the controller decides whether it is selected).
    void setOnSelect(std::function<void(long)> f) { onSelect_ = std::move(f); }

    std::optional<UIColor> barTintColor() const { return barTint_; }
    void setBarTintColor(const std::optional<UIColor> &c);
    std::optional<UIColor> unselectedItemTintColor() const { return unselectedTint_; }
    void setUnselectedItemTintColor(const std::optional<UIColor> &c);

    // The view showing item i (tests tap it; animations move its parts).
    std::shared_ptr<UIView> viewForItemAtIndex(long index) const;

    void layoutSubviews() override;
    void tintColorDidChange() override { refresh(); }

protected:
    // Rebuilds the item views (subclasses may restyle them afterwards).
    virtual void refresh();

private:
    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::vector<std::shared_ptr<UIView>> itemViews_;
    std::shared_ptr<UIView> hairline_;
    long selected_ = 0;
    std::function<void(long)> onSelect_;
    std::optional<UIColor> barTint_;
    std::optional<UIColor> unselectedTint_;
};
