/*
 * Declares the table cell, the data-source and delegate interfaces, and the table. The cell is a
 * view holding a content view with an image view and two labels, plus a separator line, with
 * selection state and layout by style. The data source supplies counts and cells, and the delegate
 * supplies optional row heights and display and selection events. The table inherits scrolling
 * from UIScrollView and privately implements ListCore's Host interface, so the core pulls counts
 * and cells and pushes events back through it.
 */
#pragma once

#include "ListCore.h"
#include "UIScrollView.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"

#include <optional>

class UITableView;

// In the shown layout, defaultStyle hides the detail label, subtitle stacks it under the title,
// and the other styles place it beside the title.
enum class UITableViewCellStyle { defaultStyle, value1, value2, subtitle };
// In the shown code only none changes anything: it keeps the selected look from appearing.
enum class UITableViewCellSelectionStyle { none, blue, gray, defaultStyle };
// In the shown layout any type except none reserves 30 points on the right of the cell.
enum class UITableViewCellAccessoryType { none, disclosureIndicator, detailDisclosureButton, checkmark, detailButton };

// A reusable row view whose text and image live in contentView; the table sets its frame,
// separator and selection.
class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(const CGRect &frame = CGRectZero);
    UITableViewCell(UITableViewCellStyle style, const QString &reuseIdentifier);

    const QString &reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const QString &id) { reuseIdentifier_ = id; }
    // An empty hook that subclasses can override.
    virtual void prepareForReuse() {}
    UITableViewCellStyle style() const { return style_; }

    const UIView::Ptr &contentView() const { return contentView_; }
    const std::shared_ptr<UILabel> &textLabel() const { return textLabel_; }
    const std::shared_ptr<UILabel> &detailTextLabel() const { return detailLabel_; }
    const std::shared_ptr<UIImageView> &imageView() const { return imageView_; }
    UITableViewCellAccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(UITableViewCellAccessoryType a) { accessory_ = a; setNeedsLayout(); }
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle s) { selectionStyle_ = s; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    const UIView::Ptr &selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const UIView::Ptr &view);

    void layoutSubviews() override;
    // The table shows or hides the line under the cell by its separator style and colour.
    void setSeparator(bool shown, const std::optional<UIColor> &color);

private:
    void build();
    void refreshSelection();
    QString reuseIdentifier_;
    UITableViewCellStyle style_ = UITableViewCellStyle::defaultStyle;
    UIView::Ptr contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UIView::Ptr selectedBackgroundView_;
    UIView::Ptr separator_;
    UITableViewCellAccessoryType accessory_ = UITableViewCellAccessoryType::none;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::defaultStyle;
    bool selected_ = false;
    bool highlighted_ = false;
};

// Implementations must supply row counts and cells; the section count defaults to one.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView &) { return 1; }
    virtual long numberOfRowsInSection(UITableView &, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView &, const NSIndexPath &) = 0;
    virtual std::optional<QString> titleForHeaderInSection(UITableView &, long) { return std::nullopt; }
};

// Extends the scroll delegate, so one object receives both row events and scroll events.
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // nullopt uses the table's rowHeight; negative answers are treated as 0.
    virtual std::optional<CGFloat> heightForRowAtIndexPath(UITableView &, const NSIndexPath &)
    {
        return std::nullopt;
    }
    virtual void didSelectRowAtIndexPath(UITableView &, const NSIndexPath &) {}
    virtual void didDeselectRowAtIndexPath(UITableView &, const NSIndexPath &) {}
    virtual void willDisplayCell(UITableView &, const std::shared_ptr<UITableViewCell> &,
                                 const NSIndexPath &) {}
    // A cell has left the screen (scrolled away, deleted, reloaded): it goes back to the pool.
    virtual void didEndDisplayingCell(UITableView &, const std::shared_ptr<UITableViewCell> &,
                                      const NSIndexPath &) {}
};

// In the shown constructor, grouped only changes the background colour.
enum class UITableViewStyle { plain, grouped };
// none hides each cell's separator line when the cell is installed.
enum class UITableViewCellSeparatorStyle { none, singleLine };
using UITableViewScrollPosition = ListScrollPosition;

// Rows of cells from a data source, one above the other (row height from the delegate or
// rowHeight) between the table's header and footer views; only visible rows have cells. Taps
// select rows. Tiling, reuse, updates and selection are the shared ListCore's; this class adds
// the row layout, separators and the delegate's names.
class UITableView : public UIScrollView, private ListCore<UITableViewCell>::Host {
public:
    using CellFactory = ReusePool<UITableViewCell>::Factory;

    // Cells made by the core need this table held by a shared_ptr, which make provides.
    explicit UITableView(const CGRect &frame = CGRectZero, UITableViewStyle style = UITableViewStyle::plain);
    ~UITableView() override;
    static std::shared_ptr<UITableView> make(const CGRect &frame = CGRectZero,
                                             UITableViewStyle style = UITableViewStyle::plain);

    UITableViewStyle style() const { return style_; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::weak_ptr<UITableViewDataSource> &ds);
    // Returns the same object that the base class's delegate() gives as a UIScrollViewDelegate.
    std::shared_ptr<UITableViewDelegate> tableDelegate() const { return delegate_.lock(); }
    // Takes a shared pointer but stores only a weak one; the caller keeps the delegate alive.
    void setDelegate(const std::shared_ptr<UITableViewDelegate> &d);
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat h);
    CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(CGFloat h) { estimatedRowHeight_ = h; }
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle s) { separatorStyle_ = s; setNeedsLayout(); }
    std::optional<UIColor> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const std::optional<UIColor> &c) { separatorColor_ = c; }
    const UIView::Ptr &tableHeaderView() const { return headerView_; }
    void setTableHeaderView(const UIView::Ptr &view);
    const UIView::Ptr &tableFooterView() const { return footerView_; }
    void setTableFooterView(const UIView::Ptr &view);
    const UIView::Ptr &backgroundView() const { return backgroundView_; }
    void setBackgroundView(const UIView::Ptr &view);

    // Factories are kept per reuse identifier in the core's reuse pool.
    void registerCell(const QString &reuseIdentifier, CellFactory factory);
    // A waiting or newly made cell; null when nothing is registered (the caller makes one).
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const QString &reuseIdentifier);
    // Always a cell: a default-style one when nothing is registered.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const QString &reuseIdentifier,
                                                                       const NSIndexPath &path);

    void reloadData();
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath> &paths);
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath> &paths);
    long numberOfSections() const;
    long numberOfRowsInSection(long section) const;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath &path) const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell *cell) const;
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::optional<CGRect> rectForRowAtIndexPath(const NSIndexPath &path) const;
    void scrollToRowAtIndexPath(const NSIndexPath &path, UITableViewScrollPosition position, bool animated);

    bool allowsSelection() const { return core_.allowsSelection(); }
    void setAllowsSelection(bool on) { core_.setAllowsSelection(on); }
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    // Forwarded unchanged to the core, which runs it for taps on cells.
    void setCellTapHandler(ListCellTapHandler handler) { core_.setCellTapHandler(std::move(handler)); }
    void selectRowAtIndexPath(const NSIndexPath &path, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath &path, bool animated);

    // Counts cells the pool has created, not the cells on screen now.
    size_t createdCellCount() const { return core_.pool().createdCount(); }

    void layoutSubviews() override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

protected:
    void didChangeContentOffset() override;

private:
    class RowLayout;
    using Core = ListCore<UITableViewCell>;

    // Host callbacks: the core asks for counts and cells, and reports display and selection,
    // through these.
    long listSectionCount() override;
    long listItemCount(long section) override;
    Core::CellPtr listCellFor(const NSIndexPath &path) override;
    void listInstallCell(const Core::CellPtr &cell) override;
    void listWillDisplay(const Core::CellPtr &cell, const NSIndexPath &path) override;
    void listDidEndDisplaying(const Core::CellPtr &cell, const NSIndexPath &path) override;
    void listDidSelect(const NSIndexPath &path) override;
    void listDidDeselect(const NSIndexPath &path) override;

    UITableViewStyle style_;
    // Must stay declared before core_, which is bound to *rows_ at construction.
    std::unique_ptr<RowLayout> rows_;
    // Mutable: the read-only queries bring counts and layout up to date first.
    mutable Core core_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    // Held weakly, like the data source; tableDelegate() returns null once it is gone.
    std::weak_ptr<UITableViewDelegate> delegate_;
    UIView::Ptr headerView_, footerView_, backgroundView_;
    // Used for every row whose delegate returns no height.
    CGFloat rowHeight_ = 44;
    CGFloat estimatedRowHeight_ = 0;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::singleLine;
    std::optional<UIColor> separatorColor_;
};
