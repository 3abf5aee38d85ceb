#pragma once

#include "platform/ui/lists/UICollectionView.h"
#include "platform/ui/lists/UITableView.h"

#include <QJsonArray>

#include <memory>

class UIStoryboard;
class UIViewController;

// Segues that leave from a prototype cell fire when the user selects the cell, after the list's
// delegate has heard of the selection, with the cell as sender.
namespace StoryboardCellSegues {
void attach(const std::shared_ptr<UIView> &cell, const QJsonArray &segues,
            const std::shared_ptr<UIStoryboard> &storyboard,
            const std::weak_ptr<UIViewController> &scene);
// Fires the segues of the cell, if it has any; answers whether it had some.
bool trigger(const std::shared_ptr<UIView> &cell);
} // namespace StoryboardCellSegues

// The lists the storyboard makes when their prototype cells carry segues: they watch for taps
// that select a cell.
class StoryboardCollectionView final : public UICollectionView {
public:
    StoryboardCollectionView() : UICollectionView(CGRectZero) {}
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
};

class StoryboardTableView final : public UITableView {
public:
    StoryboardTableView() : UITableView(CGRectZero) {}
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
};
