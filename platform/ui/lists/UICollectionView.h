#pragma once

#include "ListCore.h"
#include "UICollectionViewCell.h"
#include "UICollectionViewFlowLayout.h"
#include "UIScrollView.h"


class UICollectionView;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual long numberOfSectionsInCollectionView(UICollectionView &) { return 1; }
    virtual long numberOfItemsInSection(UICollectionView &, long section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &,
                                                                         const NSIndexPath &) = 0;
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool shouldSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &) { return true; }
    virtual void didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &) {}
    virtual void didDeselectItemAtIndexPath(UICollectionView &, const NSIndexPath &) {}
    virtual void willDisplayCell(UICollectionView &, const std::shared_ptr<UICollectionViewCell> &,
                                 const NSIndexPath &) {}
    virtual void didEndDisplayingCell(UICollectionView &,
                                      const std::shared_ptr<UICollectionViewCell> &,
                                      const NSIndexPath &) {}
};

// The flow layout asks these when the delegate implements them (no answer: the layout's values).
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &,
                                                         UICollectionViewFlowLayout &,
                                                         const NSIndexPath &) { return std::nullopt; }
    virtual std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView &,
                                                               UICollectionViewFlowLayout &, long)
    {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView &,
                                                                      UICollectionViewFlowLayout &, long)
    {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView &,
                                                                           UICollectionViewFlowLayout &, long)
    {
        return std::nullopt;
    }
};

using UICollectionViewScrollPosition = ListScrollPosition;

// A grid of cells from a data source, laid out by a flow layout. Only the cells in the visible
// rectangle exist as subviews; cells that leave go to the reuse pool and come back through
// dequeue. Taps on a cell select it (didSelectItemAtIndexPath). Tiling, reuse, updates and
// selection are the shared ListCore's; this class adds the flow layout and the delegate's names.
class UICollectionView : public UIScrollView, private ListCore<UICollectionViewCell>::Host {
public:
    using CellFactory = ReusePool<UICollectionViewCell>::Factory;

    UICollectionView(const CGRect &frame, std::shared_ptr<UICollectionViewFlowLayout> layout);
    explicit UICollectionView(const CGRect &frame = CGRectZero);
    ~UICollectionView() override;
    static std::shared_ptr<UICollectionView> make(const CGRect &frame,
                                                  std::shared_ptr<UICollectionViewFlowLayout> layout = nullptr);

    const std::shared_ptr<UICollectionViewFlowLayout> &collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(const std::shared_ptr<UICollectionViewFlowLayout> &layout);
    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::weak_ptr<UICollectionViewDataSource> &ds);
    std::shared_ptr<UICollectionViewDelegate> collectionDelegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate> &d);
    const UIView::Ptr &backgroundView() const { return backgroundView_; }
    void setBackgroundView(const UIView::Ptr &view);

    // Cells by reuse identifier (a factory; the storyboard's prototype cells register the same way).
    void registerCell(const QString &reuseIdentifier, CellFactory factory);
    template <class Cell> void registerClass(const QString &reuseIdentifier)
    {
        registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(CGRectZero); });
    }
    // A reused or new cell; a plain cell (and a warning) when the identifier is unknown.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(
        const QString &reuseIdentifier, const NSIndexPath &indexPath);

    void reloadData();
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath> &paths);
    void insertItemsAtIndexPaths(const std::vector<NSIndexPath> &paths);
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath> &paths);
    void performBatchUpdates(const std::function<void()> &updates,
                             const std::function<void(bool)> &completion = nullptr);

    long numberOfSections() const;
    long numberOfItemsInSection(long section) const;
    // Visible only: null for an item off screen.
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const NSIndexPath &path) const;
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell *cell) const;
    // point in the collection view's own (content) coordinates.
    std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point) const;
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleItems() const;
    std::optional<CGRect> frameForItemAtIndexPath(const NSIndexPath &path) const;
    void scrollToItemAtIndexPath(const NSIndexPath &path, UICollectionViewScrollPosition position,
                                 bool animated);

    bool allowsSelection() const { return core_.allowsSelection(); }
    void setAllowsSelection(bool on) { core_.setAllowsSelection(on); }
    bool allowsMultipleSelection() const { return core_.allowsMultipleSelection(); }
    void setAllowsMultipleSelection(bool on) { core_.setAllowsMultipleSelection(on); }
    std::vector<NSIndexPath> indexPathsForSelectedItems() const { return core_.selectedIndexPaths(); }
    void setCellTapHandler(ListCellTapHandler handler) { core_.setCellTapHandler(std::move(handler)); }
    void selectItemAtIndexPath(const NSIndexPath &path, bool animated,
                               UICollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const NSIndexPath &path, bool animated);

    // How many cells were ever made (the benchmark and tests check reuse).
    size_t createdCellCount() const { return core_.pool().createdCount(); }
    size_t pooledCellCount() const { return core_.pool().waitingCount(); }

    void layoutSubviews() override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

protected:
    void didChangeContentOffset() override;

private:
    class FlowAdapter;
    using Core = ListCore<UICollectionViewCell>;

    long listSectionCount() override;
    long listItemCount(long section) override;
    Core::CellPtr listCellFor(const NSIndexPath &path) override;
    void listInstallCell(const Core::CellPtr &cell) override;
    void listWillDisplay(const Core::CellPtr &cell, const NSIndexPath &path) override;
    void listDidEndDisplaying(const Core::CellPtr &cell, const NSIndexPath &path) override;
    bool listShouldSelect(const NSIndexPath &path) override;
    void listDidSelect(const NSIndexPath &path) override;
    void listDidDeselect(const NSIndexPath &path) override;

    std::shared_ptr<UICollectionViewFlowLayout> layout_;
    std::unique_ptr<FlowAdapter> adapter_;
    // Mutable: the read-only queries bring counts and layout up to date first.
    mutable Core core_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> delegate_;
    UIView::Ptr backgroundView_;
};
