/*
 * Implements the list engine shared by table and collection cells. Counts come from the Host,
 * geometry from the ListLayout, and visible_ maps each on-screen index path to its cell; selected_
 * holds selected paths whether or not their cells exist. ensureLayout reloads counts and prepares
 * the layout lazily, and tile compares the layout's items in the bounds against visible_. The
 * update methods recycle affected cells, remap both maps to the new paths and invalidate the
 * layout for the next pass. busy_ makes ensureLayout and tile return at once while either is
 * running, so a callback that asks for layout cannot re-enter them.
 */
#include "ListCore.h"

#include "UICollectionViewCell.h"
#include "UIScrollView.h"
#include "UITableView.h"

#include <algorithm>

// Deleted paths are positions before the delete, matched only within p's section. Deleting items 1
// and 3 moves item 4 to 2 and item 2 to 1, and returns nullopt for item 3.
template <class Cell>
std::optional<NSIndexPath> ListCore<Cell>::afterDelete(const NSIndexPath &p, const std::vector<NSIndexPath> &deleted)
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

template <class Cell> NSIndexPath ListCore<Cell>::afterInsert(NSIndexPath p, std::vector<NSIndexPath> inserted)
{
    // Inserted paths name places in the list after the insertion: ascending, each one at or
    // above the moving path pushes it down by one.
    std::sort(inserted.begin(), inserted.end());
    // Sorting makes the order matter correctly. With p at item 2 and inserts at 3 and 0, item 0
    // first pushes p to 3, and then 3 <= 3 pushes it to 4. Unsorted, it would stop at 3.
    for (const auto &i : inserted)
        if (i.section == p.section && i.item <= p.item)
            ++p.item;
    return p;
}

template <class Cell> void ListCore<Cell>::setNeedsReload()
{
    needsReload_ = true;
    // Nothing is reloaded now; the view's next layout pass runs ensureLayout, which does the work.
    view_.setNeedsLayout();
}

template <class Cell> void ListCore<Cell>::reloadData()
{
    // The loop runs over a copy, because deselect erases from selected_.
    for (const auto &p : std::set<NSIndexPath>(selected_))
        deselect(p, false);
    setNeedsReload();
}

template <class Cell> void ListCore<Cell>::invalidateLayout()
{
    layout_.invalidate();
    view_.setNeedsLayout();
}

template <class Cell> void ListCore<Cell>::refreshCounts()
{
    counts_.clear();
    // Negative counts from the host are clamped to zero.
    const long sections = std::max(0L, host_.listSectionCount());
    for (long s = 0; s < sections; ++s)
        counts_.push_back(std::max(0L, host_.listItemCount(s)));
}

template <class Cell> void ListCore<Cell>::ensureLayout()
{
    // While prepare or tile is calling out, a nested call returns with the state as it is.
    if (busy_)
        return;
    if (needsReload_) {
        needsReload_ = false;
        // Every visible cell is recycled before counts are read again, since its path may no
        // longer exist.
        recycleAll();
        refreshCounts();
        layout_.invalidate();
    }
    const CGFloat width = view_.bounds().size.width;
    // preparedWidth_ starts at -1, so the first call always prepares. After that, a width change
    // alone re-prepares a valid layout.
    if (!layout_.isValid() || width != preparedWidth_) {
        busy_ = true;
        layout_.prepare(width);
        busy_ = false;
        preparedWidth_ = width;
        view_.setContentSize(layout_.contentSize());
    }
}

template <class Cell> void ListCore<Cell>::recycle(const CellPtr &cell, const NSIndexPath &path)
{
    if (!cell)
        return;
    cell->removeFromSuperview();
    pool_.enqueue(cell);
    host_.listDidEndDisplaying(cell, path);
}

template <class Cell> void ListCore<Cell>::recycleAll()
{
    // visible_ is emptied before any recycle callback runs, so didEndDisplaying sees no stale
    // cells.
    auto leaving = std::move(visible_);
    visible_.clear();
    for (auto &[path, cell] : leaving)
        recycle(cell, path);
}

template <class Cell> void ListCore<Cell>::recycleAt(const std::vector<NSIndexPath> &paths)
{
    for (const auto &p : paths) {
        auto it = visible_.find(p);
        if (it == visible_.end())
            continue;
        auto cell = it->second;
        visible_.erase(it);
        recycle(cell, p);
    }
}

template <class Cell> void ListCore<Cell>::tile()
{
    if (busy_)
        return;
    busy_ = true;
    // Holds the view alive through host callbacks that might drop its last reference; the view
    // must be owned by a shared_ptr.
    auto keep = view_.shared_from_this();
    auto wanted = layout_.itemsIn(view_.bounds());
    const auto byPath = [](const ListLayoutAttributes &a, const ListLayoutAttributes &b) {
        return a.indexPath < b.indexPath;
    };
    // binary_search below needs the items in index-path order.
    if (!std::is_sorted(wanted.begin(), wanted.end(), byPath))
        std::sort(wanted.begin(), wanted.end(), byPath);
    // Cells that left go back to the pool first, so the newcomers reuse them.
    std::vector<NSIndexPath> leaving;
    for (const auto &[path, cell] : visible_)
        if (!std::binary_search(wanted.begin(), wanted.end(), ListLayoutAttributes{path, {}}, byPath))
            leaving.push_back(path);
    // Leaving cells go to the pool before any new cell is asked for, so listCellFor can dequeue
    // them.
    recycleAt(leaving);
    for (const auto &[path, frame] : wanted) {
        if (auto found = visible_.find(path); found != visible_.end()) {
            if (!(found->second->frame() == frame))
                found->second->setFrame(frame);
            continue;
        }
        auto cell = host_.listCellFor(path);
        // A null cell leaves the path empty; the next tile asks again.
        if (!cell)
            continue;
        cell->setFrame(frame);
        // Selection comes from selected_, so a selected item scrolled back into view is drawn
        // selected.
        cell->setSelected(selected_.count(path) != 0);
        host_.listInstallCell(cell);
        visible_[path] = cell;
        // willDisplay comes after the cell is installed and in visible_, so cellAt already finds
        // it there.
        host_.listWillDisplay(cell, path);
    }
    busy_ = false;
}

template <class Cell> template <class F> void ListCore<Cell>::remap(F move)
{
    std::map<NSIndexPath, CellPtr> cells;
    for (const auto &[path, cell] : visible_)
        if (auto np = move(path))
            cells.emplace(*np, cell);
    visible_ = std::move(cells);
    std::set<NSIndexPath> selected;
    for (const auto &p : selected_)
        if (auto np = move(p))
            selected.insert(*np);
    selected_ = std::move(selected);
}

// Counts are read again and the layout prepared on the next pass; cells that stayed keep their
// (moved) paths and are placed at their new frames, the ones now in view are asked for.
template <class Cell> void ListCore<Cell>::afterUpdate()
{
    refreshCounts();
    invalidateLayout();
}

template <class Cell> void ListCore<Cell>::deleteItems(const std::vector<NSIndexPath> &paths)
{
    // Any pending reload and layout run first, so visible_ and counts describe the list before
    // these paths are applied.
    ensureLayout();
    recycleAt(paths);
    remap([&](const NSIndexPath &p) { return afterDelete(p, paths); });
    afterUpdate();
}

template <class Cell> void ListCore<Cell>::insertItems(const std::vector<NSIndexPath> &paths)
{
    ensureLayout();
    // Inserts recycle nothing: existing cells shift to later paths and the new items are asked for
    // on the next tile.
    remap([&](const NSIndexPath &p) { return std::optional(afterInsert(p, paths)); });
    afterUpdate();
}

template <class Cell> void ListCore<Cell>::reloadItems(const std::vector<NSIndexPath> &paths)
{
    ensureLayout();
    // Paths do not move, so the selection stays, and the next tile asks the data source for fresh
    // cells.
    recycleAt(paths);
    afterUpdate();
}

template <class Cell> long ListCore<Cell>::numberOfSections()
{
    ensureLayout();
    return long(counts_.size());
}

template <class Cell> long ListCore<Cell>::numberOfItems(long section)
{
    ensureLayout();
    // A section out of range counts zero items.
    return section >= 0 && size_t(section) < counts_.size() ? counts_[size_t(section)] : 0;
}

template <class Cell> typename ListCore<Cell>::CellPtr ListCore<Cell>::cellAt(const NSIndexPath &path) const
{
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

template <class Cell> std::optional<NSIndexPath> ListCore<Cell>::indexPathOf(const Cell *cell) const
{
    for (const auto &[path, c] : visible_)
        if (c.get() == cell)
            return path;
    return std::nullopt;
}

template <class Cell> std::optional<NSIndexPath> ListCore<Cell>::indexPathAt(CGPoint point)
{
    ensureLayout();
    // A 1×1 query around the point keeps the search small; contains then picks the first item in
    // index-path order that is under the point.
    for (const auto &a : layout_.itemsIn({{point.x - 0.5, point.y - 0.5}, {1, 1}}))
        if (a.frame.contains(point))
            return a.indexPath;
    return std::nullopt;
}

template <class Cell> std::vector<typename ListCore<Cell>::CellPtr> ListCore<Cell>::visibleCells() const
{
    std::vector<CellPtr> out;
    out.reserve(visible_.size());
    for (const auto &[path, cell] : visible_)
        out.push_back(cell);
    return out;
}

template <class Cell> std::vector<NSIndexPath> ListCore<Cell>::visibleIndexPaths() const
{
    std::vector<NSIndexPath> out;
    out.reserve(visible_.size());
    for (const auto &[path, cell] : visible_)
        out.push_back(path);
    return out;
}

template <class Cell> std::optional<CGRect> ListCore<Cell>::frameFor(const NSIndexPath &path)
{
    ensureLayout();
    return layout_.frameFor(path);
}

template <class Cell> void ListCore<Cell>::scrollTo(const NSIndexPath &path, ListScrollPosition position, bool animated)
{
    auto frame = frameFor(path);
    if (!frame)
        return;
    const CGRect b = view_.bounds();
    CGPoint o = view_.contentOffset();
    // With bounds 600 high and an item at y 1000..1100, middle gives 1050-300=750 and bottom gives
    // 1100-600=500, before clamping.
    switch (position) {
    case ListScrollPosition::top: o.y = frame->minY(); break;
    case ListScrollPosition::middle: o.y = frame->midY() - b.size.height / 2; break;
    case ListScrollPosition::bottom: o.y = frame->maxY() - b.size.height; break;
    case ListScrollPosition::none:
        // none scrolls only as far as needed to show the frame, through the scroll view's own
        // rule.
        view_.scrollRectToVisible(*frame, animated);
        return;
    }
    // Clamping keeps the first and last items from being pulled past the content edges.
    o.y = std::clamp(o.y, view_.minimumContentOffset().y, view_.maximumContentOffset().y);
    view_.setContentOffset(o, animated);
}

template <class Cell> void ListCore<Cell>::drawSelected(const NSIndexPath &path, bool on, bool animated)
{
    auto cell = cellAt(path);
    if (!cell)
        return;
    // Chosen at compile time: cell classes whose setSelected takes an animated flag get it, and
    // the others get the one-argument call.
    if constexpr (requires { cell->setSelected(on, animated); })
        cell->setSelected(on, animated);
    else
        cell->setSelected(on);
}

template <class Cell> void ListCore<Cell>::select(const NSIndexPath &path, bool animated, ListScrollPosition position)
{
    if (!allowsSelection_)
        return;
    // Programmatic single selection drops the others without delegate calls.
    if (!allowsMultiple_)
        for (const auto &p : std::set<NSIndexPath>(selected_))
            if (p != path)
                deselect(p, animated);
    selected_.insert(path);
    drawSelected(path, true, animated);
    if (position != ListScrollPosition::none)
        scrollTo(path, position, animated);
}

template <class Cell> void ListCore<Cell>::deselect(const NSIndexPath &path, bool animated)
{
    selected_.erase(path);
    drawSelected(path, false, animated);
}

template <class Cell> void ListCore<Cell>::tapAt(CGPoint point)
{
    if (!allowsSelection_)
        return;
    // Keeps the view alive through the delegate calls below.
    auto keep = view_.shared_from_this();
    auto path = indexPathAt(point);
    if (!path)
        return;
    // With multiple selection, a tap on a selected item turns it off without asking shouldSelect.
    if (allowsMultiple_ && selected_.count(*path)) {
        deselect(*path, true);
        host_.listDidDeselect(*path);
        return;
    }
    // A refusal leaves the existing selection untouched.
    if (!host_.listShouldSelect(*path))
        return;
    if (!allowsMultiple_)
        for (const auto &p : std::set<NSIndexPath>(selected_))
            if (p != *path) {
                deselect(p, true);
                host_.listDidDeselect(p);
            }
    select(*path, true, ListScrollPosition::none);
    // The handler runs only when the selected item's cell is on screen.
    if (tapHandler_)
        if (auto cell = cellAt(*path))
            tapHandler_(cell);
    host_.listDidSelect(*path);
}

template class ListCore<UICollectionViewCell>;
template class ListCore<UITableViewCell>;
