#include "UICollectionView.h"

#include "ListCore.h"

#include "platform/foundation/RunLoop.h"

#include <QtGlobal>

#include <algorithm>

UICollectionView::UICollectionView(const CGRect &frame, std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UIScrollView(frame), layout_(layout ? std::move(layout) : UICollectionViewFlowLayout::make())
{
}

UICollectionView::UICollectionView(const CGRect &frame) : UICollectionView(frame, nullptr) {}

std::shared_ptr<UICollectionView> UICollectionView::make(const CGRect &frame,
                                                         std::shared_ptr<UICollectionViewFlowLayout> layout)
{
    return std::make_shared<UICollectionView>(frame, std::move(layout));
}

void UICollectionView::setCollectionViewLayout(const std::shared_ptr<UICollectionViewFlowLayout> &layout)
{
    if (!layout)
        return;
    layout_ = layout;
    layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::setDataSource(const std::weak_ptr<UICollectionViewDataSource> &ds)
{
    dataSource_ = ds;
    needsReload_ = true;
    setNeedsLayout();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate> &d)
{
    delegate_ = d;
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(d));
    layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::setBackgroundView(const UIView::Ptr &view)
{
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) {
        view->setFrame(bounds());
        insertSubview(view, 0);
    }
}

void UICollectionView::registerCell(const QString &reuseIdentifier, CellFactory factory)
{
    pool_.registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<UICollectionViewCell>
UICollectionView::dequeueReusableCellWithReuseIdentifier(const QString &reuseIdentifier, const NSIndexPath &)
{
    if (auto cell = pool_.dequeue(reuseIdentifier))
        return cell;
    qWarning("No cell registered for reuse identifier \"%s\"", qPrintable(reuseIdentifier));
    auto cell = std::make_shared<UICollectionViewCell>(CGRectZero);
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

void UICollectionView::refreshCounts()
{
    counts_.clear();
    auto ds = dataSource();
    if (!ds)
        return;
    const long sections = std::max(0L, ds->numberOfSectionsInCollectionView(*this));
    for (long s = 0; s < sections; ++s)
        counts_.push_back(std::max(0L, ds->numberOfItemsInSection(*this, s)));
}

long UICollectionView::numberOfSections() const
{
    const_cast<UICollectionView *>(this)->ensureLayout();
    return long(counts_.size());
}

long UICollectionView::numberOfItemsInSection(long section) const
{
    const_cast<UICollectionView *>(this)->ensureLayout();
    return section >= 0 && size_t(section) < counts_.size() ? counts_[size_t(section)] : 0;
}

void UICollectionView::ensureLayout()
{
    if (tiling_)
        return;
    if (needsReload_) {
        needsReload_ = false;
        recycleAll();
        refreshCounts();
        layout_->invalidateLayout();
    }
    if (!layout_->isValid() || layout_->collectionViewContentSize().width != bounds().size.width) {
        tiling_ = true;
        layout_->prepareLayout(*this);
        tiling_ = false;
        setContentSize(layout_->collectionViewContentSize());
    }
}

std::function<void(const std::shared_ptr<UICollectionViewCell> &, const NSIndexPath &)>
UICollectionView::didEndDisplaying()
{
    auto d = collectionDelegate();
    if (!d)
        return nullptr;
    return [this, d](const std::shared_ptr<UICollectionViewCell> &cell, const NSIndexPath &path) {
        d->didEndDisplayingCell(*this, cell, path);
    };
}

void UICollectionView::recycleAll()
{
    ListCore::recycleAll(visible_, pool_, didEndDisplaying());
}

void UICollectionView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    ensureLayout();
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    tile();
}

void UICollectionView::didChangeContentOffset()
{
    ensureLayout();
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    tile();
}

void UICollectionView::tile()
{
    if (tiling_)
        return;
    tiling_ = true;
    auto keep = shared_from_this();
    const auto wanted = layout_->layoutAttributesForElementsInRect(bounds());
    std::map<NSIndexPath, CGRect> frames;
    for (auto &a : wanted)
        frames[a.indexPath] = a.frame;
    auto d = collectionDelegate();
    // Cells that left go back to the pool first, so the newcomers reuse them.
    std::vector<NSIndexPath> leaving;
    for (const auto &[path, cell] : visible_)
        if (!frames.count(path))
            leaving.push_back(path);
    ListCore::recycleAt(visible_, leaving, pool_, didEndDisplaying());
    auto ds = dataSource();
    for (auto &[path, frame] : frames) {
        auto found = visible_.find(path);
        if (found != visible_.end()) {
            if (!(found->second->frame() == frame))
                found->second->setFrame(frame);
            continue;
        }
        if (!ds)
            break;
        auto cell = ds->cellForItemAtIndexPath(*this, path);
        if (!cell)
            continue;
        cell->setFrame(frame);
        cell->setSelected(selected_.count(path) != 0);
        addSubview(cell);
        visible_[path] = cell;
        if (d)
            d->willDisplayCell(*this, cell, path);
    }
    tiling_ = false;
}

void UICollectionView::reloadData()
{
    needsReload_ = true;
    selected_.clear();
    setNeedsLayout();
}

using ListCore::afterDelete;
using ListCore::afterInsert;
using ListCore::remapKeys;

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    ensureLayout();
    ListCore::recycleAt(visible_, paths, pool_, didEndDisplaying());
    visible_ = remapKeys(visible_, [&](const NSIndexPath &p) { return afterDelete(p, paths); });
    std::set<NSIndexPath> sel;
    for (auto &p : selected_)
        if (auto np = afterDelete(p, paths))
            sel.insert(*np);
    selected_ = sel;
    refreshCounts();
    layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    ensureLayout();
    visible_ = remapKeys(visible_, [&](const NSIndexPath &p) { return std::optional(afterInsert(p, paths)); });
    std::set<NSIndexPath> sel;
    for (auto &p : selected_)
        sel.insert(afterInsert(p, paths));
    selected_ = sel;
    refreshCounts();
    layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    ensureLayout();
    ListCore::recycleAt(visible_, paths, pool_, didEndDisplaying());
    refreshCounts();
    layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::performBatchUpdates(const std::function<void()> &updates,
                                           const std::function<void(bool)> &completion)
{
    if (updates)
        updates();
    layoutIfNeeded();
    if (completion)
        NSRunLoop::mainRunLoop().performAtEndOfTurn([completion] { completion(true); });
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const NSIndexPath &path) const
{
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell *cell) const
{
    for (auto &[path, c] : visible_)
        if (c.get() == cell)
            return path;
    return std::nullopt;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) const
{
    const_cast<UICollectionView *>(this)->ensureLayout();
    for (auto &a : layout_->layoutAttributesForElementsInRect({{point.x - 0.5, point.y - 0.5}, {1, 1}}))
        if (a.frame.contains(point))
            return a.indexPath;
    return std::nullopt;
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<UICollectionViewCell>> out;
    for (auto &[path, cell] : visible_)
        out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() const
{
    std::vector<NSIndexPath> out;
    for (auto &[path, cell] : visible_)
        out.push_back(path);
    return out;
}

std::optional<CGRect> UICollectionView::frameForItemAtIndexPath(const NSIndexPath &path) const
{
    const_cast<UICollectionView *>(this)->ensureLayout();
    return layout_->frameForItem(path);
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath &path, UICollectionViewScrollPosition position,
                                               bool animated)
{
    auto frame = frameForItemAtIndexPath(path);
    if (!frame)
        return;
    const CGRect b = bounds();
    CGPoint o = contentOffset();
    switch (position) {
    case UICollectionViewScrollPosition::top: o.y = frame->minY(); break;
    case UICollectionViewScrollPosition::centeredVertically: o.y = frame->midY() - b.size.height / 2; break;
    case UICollectionViewScrollPosition::bottom: o.y = frame->maxY() - b.size.height; break;
    case UICollectionViewScrollPosition::none:
        scrollRectToVisible(*frame, animated);
        return;
    }
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    o.y = std::clamp(o.y, lo.y, hi.y);
    setContentOffset(o, animated);
}

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const
{
    return {selected_.begin(), selected_.end()};
}

void UICollectionView::selectItemAtIndexPath(const NSIndexPath &path, bool animated,
                                             UICollectionViewScrollPosition position)
{
    if (!allowsSelection_)
        return;
    if (!allowsMultiple_)
        for (auto p : std::set<NSIndexPath>(selected_))
            if (p != path)
                deselectItemAtIndexPath(p, false);
    selected_.insert(path);
    if (auto cell = cellForItemAtIndexPath(path))
        cell->setSelected(true);
    if (position != UICollectionViewScrollPosition::none)
        scrollToItemAtIndexPath(path, position, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath &path, bool)
{
    selected_.erase(path);
    if (auto cell = cellForItemAtIndexPath(path))
        cell->setSelected(false);
}

void UICollectionView::touchesEnded(const UITouchSet &touches, const UIEvent *)
{
    if (touches.empty())
        return;
    tapAt((*touches.begin())->locationInView(std::static_pointer_cast<UIView>(shared_from_this())));
}

void UICollectionView::tapAt(CGPoint point)
{
    if (!allowsSelection_)
        return;
    auto keep = shared_from_this();
    auto path = indexPathForItemAtPoint(point);
    if (!path)
        return;
    auto d = collectionDelegate();
    if (allowsMultiple_ && selected_.count(*path)) {
        deselectItemAtIndexPath(*path, true);
        if (d)
            d->didDeselectItemAtIndexPath(*this, *path);
        return;
    }
    if (d && !d->shouldSelectItemAtIndexPath(*this, *path))
        return;
    if (!allowsMultiple_)
        for (auto p : std::set<NSIndexPath>(selected_))
            if (p != *path) {
                deselectItemAtIndexPath(p, true);
                if (d)
                    d->didDeselectItemAtIndexPath(*this, p);
            }
    selectItemAtIndexPath(*path, true, UICollectionViewScrollPosition::none);
    if (cellTapHandler_)
        if (auto cell = cellForItemAtIndexPath(*path))
            cellTapHandler_(cell);
    if (d)
        d->didSelectItemAtIndexPath(*this, *path);
}
