#pragma once

#include <QJsonArray>

#include <memory>

class UIStoryboard;
class UIView;
class UIViewController;

// Segues that leave from a prototype cell fire when a tap selects the cell, with the cell as
// sender: after the list records the selection (prepareForSegue can read it) and before the list's
// delegate hears of it, as on the platform.
namespace StoryboardCellSegues {
void attach(const std::shared_ptr<UIView> &cell, const QJsonArray &segues,
            const std::shared_ptr<UIStoryboard> &storyboard,
            const std::weak_ptr<UIViewController> &scene);
// Fires the segues of the cell, if it has any; answers whether it had some.
bool trigger(const std::shared_ptr<UIView> &cell);
} // namespace StoryboardCellSegues
