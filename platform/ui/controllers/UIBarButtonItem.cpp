/*
 * Builds bar items from a title, an image or a custom view, and runs an item's action on demand.
 */
#include "platform/ui/controllers/UIBarButtonItem.h"

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(const QString &title,
                                                            UIBarButtonItemStyle style,
                                                            Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->title_ = title;
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withImage(const UIImage::Ptr &image,
                                                            UIBarButtonItemStyle style,
                                                            Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->image_ = image;
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(const UIView::Ptr &view)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->customView_ = view;
    return item;
}

void UIBarButtonItem::sendAction()
{
    // A disabled item or one with no action does nothing.
    if (!enabled_ || !action_)
        return;
    // Holds the item alive in case its action drops the last owner.
    auto keep = shared_from_this();
    // Replacing action_ mid-call would destroy the function still running.
    auto action = action_; // the action may replace itself
    action(*this);
}
