#pragma once

#include "NSIndexPath.h"
#include "ReusePool.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// What the collection and table views share about their cells: how index paths move when items
// are deleted or inserted, and how a visible cell leaves the screen (into the reuse pool, with
// the delegate told). Every path that takes a cell off the screen goes through recycleCell.
namespace ListCore {

// Where an index path moves when items are deleted (nullopt: it was deleted).
inline std::optional<NSIndexPath> afterDelete(const NSIndexPath &p, const std::vector<NSIndexPath> &deleted)
{
    long shift = 0;
    for (const auto &d : deleted) {
        if (d.section != p.section)
            continue;
        if (d.item == p.item)
            return std::nullopt;
        if (d.item < p.item)
            ++shift;
    }
    return NSIndexPath{p.section, p.item - shift};
}

// Where an index path moves when items are inserted (paths of the list after the insertion).
inline NSIndexPath afterInsert(NSIndexPath p, std::vector<NSIndexPath> inserted)
{
    std::sort(inserted.begin(), inserted.end());
    for (const auto &i : inserted)
        if (i.section == p.section && i.item <= p.item)
            ++p.item;
    return p;
}

template <class Map, class F> Map remapKeys(const Map &m, F f)
{
    Map out;
    for (const auto &[k, v] : m)
        if (auto nk = f(k))
            out.emplace(*nk, v);
    return out;
}

// A visible cell leaves the screen: off its superview, into the pool, then the delegate's
// didEndDisplaying (didEnd may be empty).
template <class Cell>
void recycleCell(const std::shared_ptr<Cell> &cell, const NSIndexPath &path, ReusePool<Cell> &pool,
                 const std::function<void(const std::shared_ptr<Cell> &, const NSIndexPath &)> &didEnd)
{
    if (!cell)
        return;
    cell->removeFromSuperview();
    pool.enqueue(cell);
    if (didEnd)
        didEnd(cell, path);
}

// Takes every visible cell off the screen.
template <class Cell>
void recycleAll(std::map<NSIndexPath, std::shared_ptr<Cell>> &visible, ReusePool<Cell> &pool,
                const std::function<void(const std::shared_ptr<Cell> &, const NSIndexPath &)> &didEnd)
{
    auto leaving = std::move(visible);
    visible.clear();
    for (auto &[path, cell] : leaving)
        recycleCell(cell, path, pool, didEnd);
}

// Takes the visible cells at these paths off the screen.
template <class Cell>
void recycleAt(std::map<NSIndexPath, std::shared_ptr<Cell>> &visible, const std::vector<NSIndexPath> &paths,
               ReusePool<Cell> &pool,
               const std::function<void(const std::shared_ptr<Cell> &, const NSIndexPath &)> &didEnd)
{
    for (const auto &p : paths) {
        auto it = visible.find(p);
        if (it == visible.end())
            continue;
        auto cell = it->second;
        visible.erase(it);
        recycleCell(cell, p, pool, didEnd);
    }
}

} // namespace ListCore
