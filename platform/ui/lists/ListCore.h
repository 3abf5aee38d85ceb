#pragma once

#include "ListLayout.h"
#include "NSIndexPath.h"
#include "ReusePool.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class UIScrollView;

// Everything the collection and table views do alike, written once: item counts, preparing the
// layout (again when it is invalidated or the width changes), tiling (cells for the index paths
// the layout puts in the visible rectangle, the rest back to the pool), the visible-cell map, the
// index-path updates of deletes, inserts and reloads, and selection (taps, select/deselect, the
// delegate's calls, cells drawn selected). Each list owns one, with the cell class it shows, and
// answers the core through Host (its data source and delegate) and a ListLayout (its geometry).
//
// Every cell that leaves the screen (scrolled away, deleted, reloaded, the whole list reloaded)
// goes off its superview, into the pool, then to the delegate's didEndDisplaying. A reload
// clears the selection; deletes and inserts move it with its item (a deleted item's selection
// goes with it).
template <class Cell> class ListCore {
public:
    using CellPtr = std::shared_ptr<Cell>;

    // What the list view answers for the core: its data source, its delegate, and where a new
    // cell goes among its subviews.
    class Host {
    public:
        virtual ~Host() = default;
        virtual long listSectionCount() = 0;
        virtual long listItemCount(long section) = 0;
        // The data source's cell (null: none, or no data source).
        virtual CellPtr listCellFor(const NSIndexPath &path) = 0;
        virtual void listInstallCell(const CellPtr &cell) = 0;
        virtual void listWillDisplay(const CellPtr &cell, const NSIndexPath &path) = 0;
        virtual void listDidEndDisplaying(const CellPtr &cell, const NSIndexPath &path) = 0;
        virtual bool listShouldSelect(const NSIndexPath &) { return true; }
        virtual void listDidSelect(const NSIndexPath &path) = 0;
        virtual void listDidDeselect(const NSIndexPath &path) = 0;
    };

    ListCore(UIScrollView &view, Host &host, ListLayout &layout) : view_(view), host_(host), layout_(layout) {}
    ListCore(const ListCore &) = delete;
    ListCore &operator=(const ListCore &) = delete;

    ReusePool<Cell> &pool() { return pool_; }
    const ReusePool<Cell> &pool() const { return pool_; }

    // The data source changed wholesale: every cell leaves, counts and layout are read again on
    // the next layout pass. reloadData also clears the selection.
    void setNeedsReload();
    void reloadData();
    // Frames change (delegate, sizes, header): cells stay, the layout is prepared again.
    void invalidateLayout();
    // Counts and layout current (no-op while the core is calling out: tiling or preparing).
    void ensureLayout();
    // Brings the cells of the visible rectangle, drops the others.
    void tile();

    void deleteItems(const std::vector<NSIndexPath> &paths);
    void insertItems(const std::vector<NSIndexPath> &paths);
    void reloadItems(const std::vector<NSIndexPath> &paths);

    long numberOfSections();
    long numberOfItems(long section);
    CellPtr cellAt(const NSIndexPath &path) const;
    std::optional<NSIndexPath> indexPathOf(const Cell *cell) const;
    std::optional<NSIndexPath> indexPathAt(CGPoint point);
    std::vector<CellPtr> visibleCells() const;
    std::vector<NSIndexPath> visibleIndexPaths() const;
    std::optional<CGRect> frameFor(const NSIndexPath &path);
    void scrollTo(const NSIndexPath &path, ListScrollPosition position, bool animated);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    void setCellTapHandler(ListCellTapHandler handler) { tapHandler_ = std::move(handler); }
    std::vector<NSIndexPath> selectedIndexPaths() const { return {selected_.begin(), selected_.end()}; }
    // Programmatic: no delegate calls; ignored while selection is off.
    void select(const NSIndexPath &path, bool animated, ListScrollPosition position);
    void deselect(const NSIndexPath &path, bool animated);
    // A tap at a point of the content: the delegate's shouldSelect, didDeselect of what the
    // selection drops, the tap handler, then didSelect.
    void tapAt(CGPoint point);

    // Where an index path moves when items are deleted (nullopt: it was deleted) or inserted.
    static std::optional<NSIndexPath> afterDelete(const NSIndexPath &p, const std::vector<NSIndexPath> &deleted);
    static NSIndexPath afterInsert(NSIndexPath p, std::vector<NSIndexPath> inserted);

private:
    void refreshCounts();
    void recycle(const CellPtr &cell, const NSIndexPath &path);
    void recycleAll();
    void recycleAt(const std::vector<NSIndexPath> &paths);
    template <class F> void remap(F move);
    void afterUpdate();
    void drawSelected(const NSIndexPath &path, bool on, bool animated);

    UIScrollView &view_;
    Host &host_;
    ListLayout &layout_;
    ReusePool<Cell> pool_;
    std::map<NSIndexPath, CellPtr> visible_;
    std::set<NSIndexPath> selected_;
    std::vector<long> counts_;
    ListCellTapHandler tapHandler_;
    CGFloat preparedWidth_ = -1;
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    bool needsReload_ = true;
    bool busy_ = false;
};
