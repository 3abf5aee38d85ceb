/*
 * Connects the collection view to the shared list core. The core drives tiling, reuse, updates and
 * selection, and calls back through the Host methods here, which forward to the weakly held data
 * source and delegate. FlowAdapter exposes whichever flow layout is currently installed. Public
 * queries and mutations forward straight to the core. Layout passes and scrolling both run
 * didChangeContentOffset, which prepares the layout if it is invalid, keeps the background view
 * filling the bounds, then tiles the visible cells.
 */
#include "UICollectionView.h"

#include "platform/foundation/RunLoop.h"

#include <QtGlobal>

// The flow layout as the shared core sees it (the layout object itself can be replaced).
class UICollectionView::FlowAdapter : public ListLayout {
public:
    // Reads view_.layout_ on every call rather than holding the layout, so setCollectionViewLayout
    // takes effect without rebuilding the adapter.
    explicit FlowAdapter(UICollectionView &view) : view_(view) {}
    bool isValid() const override { return view_.layout_->isValid(); }
    void invalidate() override { view_.layout_->invalidateLayout(); }
    // The width argument is ignored; the flow layout reads the view's bounds itself.
    void prepare(CGFloat) override { view_.layout_->prepareLayout(view_); }
    CGSize contentSize() const override { return view_.layout_->collectionViewContentSize(); }
    std::optional<CGRect> frameFor(const NSIndexPath &path) const override { return view_.layout_->frameForItem(path); }
    std::vector<ListLayoutAttributes> itemsIn(const CGRect &rect) const override
    {
        return view_.layout_->layoutAttributesForElementsInRect(rect);
    }

private:
    UICollectionView &view_;
};

// Member order matters: layout_ and adapter_ must exist before core_ is built on them, and a null
// layout is replaced by a fresh default flow layout.
UICollectionView::UICollectionView(const CGRect &frame, std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UIScrollView(frame), layout_(layout ? std::move(layout) : UICollectionViewFlowLayout::make()),
      adapter_(std::make_unique<FlowAdapter>(*this)), core_(*this, *this, *adapter_)
{
}

UICollectionView::UICollectionView(const CGRect &frame) : UICollectionView(frame, nullptr) {}

UICollectionView::~UICollectionView() = default;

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
    // Invalidating through the core makes the next pass recompute frames with the new layout
    // object.
    core_.invalidateLayout();
}

void UICollectionView::setDataSource(const std::weak_ptr<UICollectionViewDataSource> &ds)
{
    dataSource_ = ds;
    // Marks the core for reload instead of reloading immediately.
    core_.setNeedsReload();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate> &d)
{
    delegate_ = d;
    // The same delegate also serves as the scroll view's delegate; layout is invalidated because a
    // flow-layout delegate can supply sizes, insets and spacing.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(d));
    core_.invalidateLayout();
}

void UICollectionView::setBackgroundView(const UIView::Ptr &view)
{
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) {
        view->setFrame(bounds());
        // Index 0 keeps the background behind every cell subview.
        insertSubview(view, 0);
    }
}

void UICollectionView::registerCell(const QString &reuseIdentifier, CellFactory factory)
{
    core_.pool().registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<UICollectionViewCell>
UICollectionView::dequeueReusableCellWithReuseIdentifier(const QString &reuseIdentifier, const NSIndexPath &)
{
    // Falls back to a plain cell only when the pool returns null, that is when the identifier has
    // no registered factory or the factory gave null; that cell is not counted as created.
    if (auto cell = core_.pool().dequeue(reuseIdentifier))
        return cell;
    qWarning("No cell registered for reuse identifier \"%s\"", qPrintable(reuseIdentifier));
    auto cell = std::make_shared<UICollectionViewCell>(CGRectZero);
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

// The data source and delegate, as the core asks them ------------------------------------------

long UICollectionView::listSectionCount()
{
    auto ds = dataSource();
    // No data source means zero sections, so the list is empty rather than failing.
    return ds ? ds->numberOfSectionsInCollectionView(*this) : 0;
}

long UICollectionView::listItemCount(long section)
{
    auto ds = dataSource();
    return ds ? ds->numberOfItemsInSection(*this, section) : 0;
}

UICollectionView::Core::CellPtr UICollectionView::listCellFor(const NSIndexPath &path)
{
    auto ds = dataSource();
    return ds ? ds->cellForItemAtIndexPath(*this, path) : nullptr;
}

void UICollectionView::listInstallCell(const Core::CellPtr &cell)
{
    addSubview(cell);
}

void UICollectionView::listWillDisplay(const Core::CellPtr &cell, const NSIndexPath &path)
{
    if (auto d = collectionDelegate())
        d->willDisplayCell(*this, cell, path);
}

void UICollectionView::listDidEndDisplaying(const Core::CellPtr &cell, const NSIndexPath &path)
{
    if (auto d = collectionDelegate())
        d->didEndDisplayingCell(*this, cell, path);
}

bool UICollectionView::listShouldSelect(const NSIndexPath &path)
{
    auto d = collectionDelegate();
    // Selection is allowed by default when there is no delegate.
    return !d || d->shouldSelectItemAtIndexPath(*this, path);
}

void UICollectionView::listDidSelect(const NSIndexPath &path)
{
    if (auto d = collectionDelegate())
        d->didSelectItemAtIndexPath(*this, path);
}

void UICollectionView::listDidDeselect(const NSIndexPath &path)
{
    if (auto d = collectionDelegate())
        d->didDeselectItemAtIndexPath(*this, path);
}

// ----------------------------------------------------------------------------------------------

void UICollectionView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    // After the scroll view's own layout, re-tiles as if the offset had changed, so bounds changes
    // also refresh the visible cells.
    didChangeContentOffset();
}

void UICollectionView::didChangeContentOffset()
{
    // The layout is brought up to date before tile reads frames from it.
    core_.ensureLayout();
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    core_.tile();
}

void UICollectionView::reloadData()
{
    core_.reloadData();
}

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    core_.deleteItems(paths);
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    core_.insertItems(paths);
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    core_.reloadItems(paths);
}

void UICollectionView::performBatchUpdates(const std::function<void()> &updates,
                                           const std::function<void(bool)> &completion)
{
    // Updates run synchronously, then a layout pass applies them; the completion is deferred to
    // the end of the run loop turn and always receives true.
    if (updates)
        updates();
    layoutIfNeeded();
    if (completion)
        NSRunLoop::mainRunLoop().performAtEndOfTurn([completion] { completion(true); });
}

long UICollectionView::numberOfSections() const
{
    return core_.numberOfSections();
}

long UICollectionView::numberOfItemsInSection(long section) const
{
    return core_.numberOfItems(section);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const NSIndexPath &path) const
{
    return core_.cellAt(path);
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell *cell) const
{
    return core_.indexPathOf(cell);
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) const
{
    return core_.indexPathAt(point);
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() const
{
    return core_.visibleCells();
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() const
{
    return core_.visibleIndexPaths();
}

std::optional<CGRect> UICollectionView::frameForItemAtIndexPath(const NSIndexPath &path) const
{
    return core_.frameFor(path);
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath &path, UICollectionViewScrollPosition position,
                                               bool animated)
{
    core_.scrollTo(path, position, animated);
}

void UICollectionView::selectItemAtIndexPath(const NSIndexPath &path, bool animated,
                                             UICollectionViewScrollPosition position)
{
    core_.select(path, animated, position);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath &path, bool animated)
{
    core_.deselect(path, animated);
}

void UICollectionView::touchesEnded(const UITouchSet &touches, const UIEvent *)
{
    if (touches.empty())
        return;
    // Only the first touch the set yields counts; its location is taken in this view's coordinates
    // and the core decides which cell, if any, was tapped.
    core_.tapAt((*touches.begin())->locationInView(std::static_pointer_cast<UIView>(shared_from_this())));
}
