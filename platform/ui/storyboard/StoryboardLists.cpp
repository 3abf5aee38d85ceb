/*
 * Keeps one process-wide table from a cell's address to the segues its prototype declared. The
 * table holds weak references to the cell, storyboard and scene, so it never keeps them alive.
 * attach first drops entries whose cell is gone, then records the new entry, replacing any entry
 * at the same address. trigger finds the cell and asks the scene about each segue before
 * performing it.
 */
#include "platform/ui/storyboard/StoryboardLists.h"

#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <QJsonObject>

#include <map>

namespace {
struct Entry {
    std::weak_ptr<UIView> cell;
    QJsonArray segues;
    std::weak_ptr<UIStoryboard> storyboard;
    std::weak_ptr<UIViewController> scene;
};

std::map<const UIView *, Entry> &entries()
{
    static std::map<const UIView *, Entry> e;
    return e;
}

void sweep()
{
    auto &e = entries();
    for (auto it = e.begin(); it != e.end();)
        it = it->second.cell.expired() ? e.erase(it) : std::next(it);
}

} // namespace

void StoryboardCellSegues::attach(const std::shared_ptr<UIView> &cell, const QJsonArray &segues,
                                  const std::shared_ptr<UIStoryboard> &storyboard,
                                  const std::weak_ptr<UIViewController> &scene)
{
    sweep();
    entries()[cell.get()] = Entry{cell, segues, storyboard, scene};
}

bool StoryboardCellSegues::trigger(const std::shared_ptr<UIView> &cell)
{
    auto it = entries().find(cell.get());
    // A freed cell's address can be reused by a new cell, so the stored weak pointer must still
    // lock to this very cell; a stale entry is rejected.
    if (it == entries().end() || it->second.cell.lock() != cell)
        return false;
    // Copied so the loop below does not read through the map while segues are being performed.
    const Entry entry = it->second;
    auto storyboard = entry.storyboard.lock();
    auto scene = entry.scene.lock();
    if (!storyboard || !scene)
        return false;
    for (const auto &s : entry.segues) {
        const QString id = s.toObject().value("id").toString();
        if (!scene->shouldPerformSegueWithIdentifier(id, cell))
            continue;
        storyboard->performSegueEntry(scene, s.toObject(), cell);
    }
    // Answers true when the cell has an entry, even if the scene declined every segue.
    return true;
}
