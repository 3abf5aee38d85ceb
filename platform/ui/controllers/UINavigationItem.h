/*
 * Holds what a bar shows: UINavigationItem for a navigation bar, UITabBarItem for one tab, and the
 * UITabBarSystemItem names. In both classes a setter stores the value, then calls changed(), which
 * runs the one onChange_ listener if there is one. That listener runs synchronously and already
 * sees the new value. setOnChange replaces any earlier listener, so only one bar hears a given
 * item. setTag is the one setter that sends no notice.
 */
#pragma once

#include "platform/ui/core/UIImage.h"
#include "platform/ui/core/UIView.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UIBarButtonItem;

// What a controller shows in a navigation bar. Changes ask the bar that shows it to lay out again.
class UINavigationItem final {
public:
    const QString &title() const { return title_; }
    void setTitle(const QString &t) { title_ = t; changed(); }
    const UIView::Ptr &titleView() const { return titleView_; }
    void setTitleView(const UIView::Ptr &v) { titleView_ = v; changed(); }
    const QString &prompt() const { return prompt_; }
    void setPrompt(const QString &p) { prompt_ = p; changed(); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool h) { hidesBackButton_ = h; changed(); }

    using Items = std::vector<std::shared_ptr<UIBarButtonItem>>;
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(const std::shared_ptr<UIBarButtonItem> &item);
    // Entries are kept in the order they were set; the first one is what leftBarButtonItem
    // returns.
    const Items &leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(const Items &items) { left_ = items; changed(); }
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(const std::shared_ptr<UIBarButtonItem> &item);
    // Ordered from the trailing edge inwards, like the platform's.
    const Items &rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(const Items &items) { right_ = items; changed(); }
    const std::shared_ptr<UIBarButtonItem> &backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(const std::shared_ptr<UIBarButtonItem> &i) { back_ = i; changed(); }

    // The bar showing this item listens here.
    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

private:
    // This is a no-op until a bar has set a listener, so items can be filled in before they are
    // shown.
    void changed()
    {
        if (onChange_)
            onChange_();
    }
    QString title_;
    UIView::Ptr titleView_;
    QString prompt_;
    bool hidesBackButton_ = false;
    Items left_, right_;
    std::shared_ptr<UIBarButtonItem> back_;
    // There is a single slot, and a second bar calling setOnChange takes it from the first.
    std::function<void()> onChange_;
};

enum class UITabBarSystemItem { more, favorites, featured, topRated, recents, contacts, history,
                                bookmarks, search, downloads, mostRecent, mostViewed };

// A tab's title, images and badge.
class UITabBarItem final {
public:
    UITabBarItem() = default;
    // The selected image and badge stay unset, so selectedImage() falls back to image.
    // Construction sends no change notice.
    UITabBarItem(const QString &title, UIImage::Ptr image, int tag)
        : title_(title), image_(std::move(image)), tag_(tag) {}

    const QString &title() const { return title_; }
    void setTitle(const QString &t) { title_ = t; changed(); }
    const UIImage::Ptr &image() const { return image_; }
    void setImage(const UIImage::Ptr &i) { image_ = i; changed(); }
    // Both branches return a member, so the reference stays valid while the item lives.
    const UIImage::Ptr &selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
    void setSelectedImage(const UIImage::Ptr &i) { selectedImage_ = i; changed(); }
    // nullopt means no badge, which is a different state from any string value.
    const std::optional<QString> &badgeValue() const { return badge_; }
    void setBadgeValue(const std::optional<QString> &b) { badge_ = b; changed(); }
    int tag() const { return tag_; }
    // Unlike every other setter here, this does not call changed(), so a bar is not asked to lay
    // out again.
    void setTag(int t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; changed(); }

    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

private:
    void changed()
    {
        if (onChange_)
            onChange_();
    }
    QString title_;
    UIImage::Ptr image_, selectedImage_;
    std::optional<QString> badge_;
    int tag_ = 0;
    bool enabled_ = true;
    std::function<void()> onChange_;
};
