#pragma once

#include "platform/ui/core/UIColor.h"
#include "platform/ui/core/UIImage.h"
#include "platform/ui/core/UIView.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum class UIBarButtonItemStyle { plain, bordered, done };
enum class UIBarButtonSystemItem { done, cancel, edit, save, add, flexibleSpace, fixedSpace,
                                   compose, reply, action, organize, bookmarks, search, refresh,
                                   stop, camera, trash, play, pause, rewind, fastForward };

// A button of a navigation bar: a title or an image (or a custom view) and an action, which runs
// with the item as sender. Its bar turns it into a button and follows its changes.
class UIBarButtonItem final : public std::enable_shared_from_this<UIBarButtonItem> {
public:
    using Action = std::function<void(UIBarButtonItem &sender)>;

    UIBarButtonItem() = default;
    static std::shared_ptr<UIBarButtonItem> withTitle(const QString &title, UIBarButtonItemStyle style,
                                                      Action action);
    static std::shared_ptr<UIBarButtonItem> withImage(const UIImage::Ptr &image,
                                                      UIBarButtonItemStyle style, Action action);
    static std::shared_ptr<UIBarButtonItem> withCustomView(const UIView::Ptr &view);

    const QString &title() const { return title_; }
    void setTitle(const QString &t) { title_ = t; changed(); }
    const UIImage::Ptr &image() const { return image_; }
    void setImage(const UIImage::Ptr &i) { image_ = i; changed(); }
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle s) { style_ = s; changed(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; changed(); }
    const std::optional<UIColor> &tintColor() const { return tint_; }
    void setTintColor(const std::optional<UIColor> &c) { tint_ = c; changed(); }
    const UIView::Ptr &customView() const { return customView_; }
    void setCustomView(const UIView::Ptr &v) { customView_ = v; changed(); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat w) { width_ = w; changed(); }

    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return bool(action_); }
    // What a tap on the item's button does (only while enabled).
    void sendAction();
    // The view that shows the item in its bar (its button or custom view), once on screen; an
    // action sheet anchors its popover here.
    UIView::Ptr view() const { return view_.lock(); }
    void setView(const UIView::Ptr &v) { view_ = v; }

    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

private:
    void changed()
    {
        if (onChange_)
            onChange_();
    }
    QString title_;
    UIImage::Ptr image_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::plain;
    bool enabled_ = true;
    std::optional<UIColor> tint_;
    UIView::Ptr customView_;
    int tag_ = 0;
    CGFloat width_ = 0;
    Action action_;
    std::weak_ptr<UIView> view_;
    std::function<void()> onChange_;
};
