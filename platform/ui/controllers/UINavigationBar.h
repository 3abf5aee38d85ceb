#pragma once

#include "platform/ui/core/UIGraphics.h"
#include "platform/ui/core/UIView.h"

#include <functional>
#include <memory>
#include <optional>

class UIButton;
class UILabel;
class UINavigationItem;

// The look every navigation bar takes unless it sets its own (the platform's appearance proxy).
struct UINavigationBarAppearance {
    NSStringAttributes titleTextAttributes;
    std::optional<UIColor> barTintColor;
    std::optional<UIColor> tintColor;
};

// The bar at the top of a navigation controller: the top item's title (or title view) in the
// middle, its bar button items at the sides and, below the root, a back button.
class UINavigationBar final : public UIView {
public:
    static constexpr CGFloat height = 44;

    UINavigationBar();
    static UINavigationBarAppearance &appearance();

    // Own values win over the appearance proxy's.
    const NSStringAttributes &titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(const NSStringAttributes &a);
    std::optional<UIColor> barTintColor() const { return barTint_; }
    void setBarTintColor(const std::optional<UIColor> &c);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    void setBarStyleBlack(bool black) { black_ = black; refresh(); }

    // Shown items (set by the navigation controller).
    void setItems(std::shared_ptr<UINavigationItem> top, std::shared_ptr<UINavigationItem> back,
                  std::function<void()> onBack);
    const std::shared_ptr<UILabel> &titleLabel() const { return titleLabel_; }
    // The buttons of the top item's bar button items and the back button (tests tap them).
    const std::vector<std::shared_ptr<UIView>> &itemViews() const { return itemViews_; }
    std::shared_ptr<UIButton> backButton() const { return backButton_; }

    void layoutSubviews() override;
    void tintColorDidChange() override { refresh(); }

private:
    void refresh();
    UIColor effectiveTint() const;

    NSStringAttributes titleAttributes_;
    bool ownTitleAttributes_ = false;
    std::optional<UIColor> barTint_;
    bool translucent_ = true;
    bool black_ = false;
    std::shared_ptr<UINavigationItem> top_, back_;
    std::function<void()> onBack_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> hairline_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIView> titleView_;
    std::vector<std::shared_ptr<UIView>> itemViews_;
};
