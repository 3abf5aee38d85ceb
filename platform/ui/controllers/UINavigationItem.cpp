/*
 * Single-item accessors over the left and right lists: a getter returns the first entry or null,
 * and a setter replaces the whole list with one item, or empties it when given null, so the list
 * setter sends the one change notice.
 */
#include "platform/ui/controllers/UINavigationItem.h"

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const
{
    return left_.empty() ? nullptr : left_.front();
}

void UINavigationItem::setLeftBarButtonItem(const std::shared_ptr<UIBarButtonItem> &item)
{
    setLeftBarButtonItems(item ? Items{item} : Items{});
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const
{
    return right_.empty() ? nullptr : right_.front();
}

void UINavigationItem::setRightBarButtonItem(const std::shared_ptr<UIBarButtonItem> &item)
{
    setRightBarButtonItems(item ? Items{item} : Items{});
}
