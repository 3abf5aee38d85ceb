/*
 * Implements the table cell and the table. A cell builds its view tree once, shows its selected or
 * highlighted state through a selected background view or a grey content view, and places its
 * image and labels according to its style and accessory. The table creates a RowLayout that stacks
 * rows below the header view, and a ListCore bound to itself as host and to that layout. The core
 * does tiling, reuse and selection, and calls back the list* methods, which forward to the weakly
 * held data source and delegate. Setters that change row geometry invalidate the core's layout,
 * and layout passes and offset changes call ensureLayout before tile.
 */
#include "UITableView.h"

#include <algorithm>

// Cells ----------------------------------------------------------------------------------------

UITableViewCell::UITableViewCell(const CGRect &frame) : UIView(frame)
{
    // A cell made from a frame keeps the default style and an empty reuse identifier.
    build();
}

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const QString &reuseIdentifier)
    : UIView(CGRect{{0, 0}, {320, 44}}), reuseIdentifier_(reuseIdentifier), style_(style)
{
    build();
}

void UITableViewCell::build()
{
    setBackgroundColor(UIColor::whiteColor());
    contentView_ = std::make_shared<UIView>(CGRectZero);
    imageView_ = std::make_shared<UIImageView>(CGRectZero);
    textLabel_ = std::make_shared<UILabel>(CGRectZero);
    detailLabel_ = std::make_shared<UILabel>(CGRectZero);
    detailLabel_->setTextColor(UIColor::grayColor());
    // The subtitle detail line uses 12 points; the side-by-side styles use 17.
    detailLabel_->setFont(UIFont::systemFontOfSize(style_ == UITableViewCellStyle::subtitle ? 12 : 17));
    separator_ = std::make_shared<UIView>(CGRectZero);
    separator_->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
    addSubview(contentView_);
    contentView_->addSubview(imageView_);
    contentView_->addSubview(textLabel_);
    contentView_->addSubview(detailLabel_);
    // Added last, the separator draws above the content view.
    addSubview(separator_);
}

void UITableViewCell::setSeparator(bool shown, const std::optional<UIColor> &color)
{
    separator_->setHidden(!shown);
    // With no colour given, the default grey (white 0.85) is restored.
    separator_->setBackgroundColor(color.value_or(UIColor::colorWithWhite(0.85, 1)));
}

void UITableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    refreshSelection();
}

void UITableViewCell::setHighlighted(bool highlighted, bool)
{
    highlighted_ = highlighted;
    refreshSelection();
}

void UITableViewCell::setSelectedBackgroundView(const UIView::Ptr &view)
{
    if (selectedBackgroundView_)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    // Inserted below the content view, so the labels and image stay visible over it.
    if (view)
        insertSubviewBelow(view, contentView_);
    refreshSelection();
    setNeedsLayout();
}

void UITableViewCell::refreshSelection()
{
    // Selected or highlighted turns the look on, unless the selection style is none.
    const bool on = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::none;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!on);
    else
        contentView_->setBackgroundColor(on ? std::optional<UIColor>(UIColor::colorWithWhite(0.85, 1)) : std::nullopt);
}

void UITableViewCell::layoutSubviews()
{
    const CGRect b = bounds();
    // Example: a 320x44 cell with a disclosure indicator gets a content view 290 wide. With no
    // image the labels start at x 15 and get 290 − 15 − 15 = 260 points.
    const CGFloat accessory = accessory_ == UITableViewCellAccessoryType::none ? 0 : 30;
    contentView_->setFrame({{0, 0}, {b.size.width - accessory, b.size.height}});
    if (selectedBackgroundView_)
        selectedBackgroundView_->setFrame(b);
    // A half-point line along the bottom, inset 15 on the left; on narrow cells its width is
    // clamped at 0.
    separator_->setFrame({{15, b.size.height - 0.5}, {std::max<CGFloat>(0, b.size.width - 15), 0.5}});
    const CGRect c = contentView_->bounds();
    CGFloat x = 15;
    if (auto image = imageView_->image()) {
        const CGSize s = image->size();
        const CGFloat h = std::min(s.height, c.size.height);
        // The image is scaled to fit the height and keep its aspect ratio. A 30x30 image in a
        // 44-high cell sits at y 7, and the labels then start at 15 + 30 + 15 = 60. A zero-height
        // image gets width 0 instead of a division by zero.
        const CGFloat w = s.height > 0 ? s.width * h / s.height : 0;
        imageView_->setFrame({{x, (c.size.height - h) / 2}, {w, h}});
        x += w + 15;
    } else {
        imageView_->setFrame(CGRectZero);
    }
    const CGFloat width = std::max<CGFloat>(0, c.size.width - x - 15);
    // The default style never shows the detail label, even when it has text.
    const bool hasDetail = !detailLabel_->text().isEmpty() && style_ != UITableViewCellStyle::defaultStyle;
    if (style_ == UITableViewCellStyle::subtitle && hasDetail) {
        // In a 44-high cell the title spans y 2–24 and the detail y 24–42, centred as a pair.
        textLabel_->setFrame({{x, c.size.height / 2 - 20}, {width, 22}});
        detailLabel_->setFrame({{x, c.size.height / 2 + 2}, {width, 18}});
    } else if (hasDetail) {
        // Other styles with detail text split the width in half: 130 points each in the 260-point
        // example.
        textLabel_->setFrame({{x, 0}, {width / 2, c.size.height}});
        detailLabel_->setTextAlignment(NSTextAlignment::right);
        detailLabel_->setFrame({{x + width / 2, 0}, {width / 2, c.size.height}});
    } else {
        textLabel_->setFrame({{x, 0}, {width, c.size.height}});
        detailLabel_->setFrame(CGRectZero);
    }
}

// Table ----------------------------------------------------------------------------------------

// Rows one above the other, full width, below the table header view; the footer view follows the
// last row. Frames are kept in order so a lookup by rectangle is a binary search.
class UITableView::RowLayout : public ListLayout {
public:
    explicit RowLayout(UITableView &table) : table_(table) {}
    bool isValid() const override { return valid_; }
    void invalidate() override { valid_ = false; }
    void prepare(CGFloat width) override
    {
        rows_.clear();
        width_ = width;
        auto d = table_.tableDelegate();
        CGFloat y = table_.headerView_ ? table_.headerView_->frame().size.height : 0;
        const long sections = table_.numberOfSections();
        for (long s = 0; s < sections; ++s) {
            const long n = table_.numberOfRowsInSection(s);
            for (long r = 0; r < n; ++r) {
                const auto asked = d ? d->heightForRowAtIndexPath(table_, {s, r}) : std::nullopt;
                // A delegate answer of nullopt falls back to rowHeight_, and negative heights
                // become 0.
                const CGFloat h = std::max<CGFloat>(0, asked.value_or(table_.rowHeight_));
                rows_.push_back({{s, r}, y, h});
                y += h;
            }
        }
        if (auto footer = table_.footerView_) {
            CGRect f = footer->frame();
            // The footer is pinned to the bottom of the last row and stretched to the table width,
            // keeping its own height.
            f.origin = {0, y};
            f.size.width = width;
            footer->setFrame(f);
            y += f.size.height;
        }
        // The content height is header + all rows + footer.
        contentSize_ = {width, y};
        valid_ = true;
    }
    CGSize contentSize() const override { return contentSize_; }
    std::optional<CGRect> frameFor(const NSIndexPath &path) const override
    {
        // lower_bound needs rows_ sorted by the same comparison it uses; prepare pushes rows
        // section by section and row by row.
        auto it = std::lower_bound(rows_.begin(), rows_.end(), path,
                                   [](const Row &r, const NSIndexPath &p) { return r.path < p; });
        if (it == rows_.end() || it->path != path)
            return std::nullopt;
        return frameOf(*it);
    }
    std::vector<ListLayoutAttributes> itemsIn(const CGRect &rect) const override
    {
        std::vector<ListLayoutAttributes> out;
        // A rect entirely left or right of the table width touches no rows.
        if (rect.maxX() <= 0 || rect.minX() >= width_)
            return out;
        // Example: with rows at 100, 144, 188, 232, 276 (44 high), a rect spanning y 150–250 skips
        // row 0 (its bottom, 144, ≤ 150). The loop then returns the rows at 144, 188 and 232,
        // stopping at 276 ≥ 250.
        auto it = std::lower_bound(rows_.begin(), rows_.end(), rect.minY(),
                                   [](const Row &r, CGFloat top) { return r.y + r.height <= top; });
        for (; it != rows_.end() && it->y < rect.maxY(); ++it)
            out.push_back({it->path, frameOf(*it)});
        return out;
    }

private:
    struct Row {
        NSIndexPath path;
        CGFloat y, height;
    };
    CGRect frameOf(const Row &r) const { return {{0, r.y}, {width_, r.height}}; }

    // The table owns this layout through rows_, so the reference lives as long as the layout.
    UITableView &table_;
    std::vector<Row> rows_;
    CGSize contentSize_;
    CGFloat width_ = 0;
    bool valid_ = false;
};

// rows_ is declared before core_, so the layout exists when core_ is given *rows_.
UITableView::UITableView(const CGRect &frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style), rows_(std::make_unique<RowLayout>(*this)), core_(*this, *this, *rows_)
{
    // Vertical bounce is forced, so even a table shorter than its bounds can be dragged.
    setAlwaysBounceVertical(true);
    if (style == UITableViewStyle::grouped)
        setBackgroundColor(UIColor::groupTableViewBackgroundColor());
}

UITableView::~UITableView() = default;

std::shared_ptr<UITableView> UITableView::make(const CGRect &frame, UITableViewStyle style)
{
    return std::make_shared<UITableView>(frame, style);
}

void UITableView::setDataSource(const std::weak_ptr<UITableViewDataSource> &ds)
{
    dataSource_ = ds;
    // A new data source means different counts and cells, so the core reloads everything.
    core_.setNeedsReload();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate> &d)
{
    delegate_ = d;
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(d));
    // The same object also receives the scroll callbacks through the base delegate. Its layout is
    // invalidated because row heights come from the delegate.
    core_.invalidateLayout();
}

void UITableView::setRowHeight(CGFloat h)
{
    rowHeight_ = h;
    core_.invalidateLayout();
}

namespace {
// Swaps the view held in slot, detaching the old one from its superview and adding the new one on
// top of host.
void replaceView(UIView &host, UIView::Ptr &slot, const UIView::Ptr &view)
{
    if (slot)
        slot->removeFromSuperview();
    slot = view;
    if (view)
        host.addSubview(view);
    host.setNeedsLayout();
}
} // namespace

void UITableView::setTableHeaderView(const UIView::Ptr &view)
{
    replaceView(*this, headerView_, view);
    core_.invalidateLayout();
}

void UITableView::setTableFooterView(const UIView::Ptr &view)
{
    replaceView(*this, footerView_, view);
    core_.invalidateLayout();
}

void UITableView::setBackgroundView(const UIView::Ptr &view)
{
    replaceView(*this, backgroundView_, view);
    // The background goes to index 0, below the rows and the header and footer views.
    if (view)
        sendSubviewToBack(view);
}

void UITableView::registerCell(const QString &reuseIdentifier, CellFactory factory)
{
    core_.pool().registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const QString &reuseIdentifier)
{
    return core_.pool().dequeue(reuseIdentifier);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const QString &reuseIdentifier,
                                                                                const NSIndexPath &)
{
    if (auto cell = core_.pool().dequeue(reuseIdentifier))
        return cell;
    // With nothing registered, a new default-style cell carries the requested reuse identifier.
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, reuseIdentifier);
}

// The data source and delegate, as the core asks them ------------------------------------------

long UITableView::listSectionCount()
{
    auto ds = dataSource();
    // With no data source the table has no sections and so no rows.
    return ds ? ds->numberOfSectionsInTableView(*this) : 0;
}

long UITableView::listItemCount(long section)
{
    auto ds = dataSource();
    return ds ? ds->numberOfRowsInSection(*this, section) : 0;
}

UITableView::Core::CellPtr UITableView::listCellFor(const NSIndexPath &path)
{
    auto ds = dataSource();
    return ds ? ds->cellForRowAtIndexPath(*this, path) : nullptr;
}

void UITableView::listInstallCell(const Core::CellPtr &cell)
{
    // The separator style and colour are applied each time the core installs a cell.
    cell->setSeparator(separatorStyle_ != UITableViewCellSeparatorStyle::none, separatorColor_);
    // Rows stay below the header and footer views (and above the background view).
    insertSubview(cell, backgroundView_ ? 1 : 0);
}

void UITableView::listWillDisplay(const Core::CellPtr &cell, const NSIndexPath &path)
{
    if (auto d = tableDelegate())
        d->willDisplayCell(*this, cell, path);
}

void UITableView::listDidEndDisplaying(const Core::CellPtr &cell, const NSIndexPath &path)
{
    if (auto d = tableDelegate())
        d->didEndDisplayingCell(*this, cell, path);
}

void UITableView::listDidSelect(const NSIndexPath &path)
{
    if (auto d = tableDelegate())
        d->didSelectRowAtIndexPath(*this, path);
}

void UITableView::listDidDeselect(const NSIndexPath &path)
{
    if (auto d = tableDelegate())
        d->didDeselectRowAtIndexPath(*this, path);
}

// ----------------------------------------------------------------------------------------------

void UITableView::reloadData()
{
    core_.reloadData();
}

void UITableView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    // The layout is brought up to date before the header is placed and the rows are tiled.
    core_.ensureLayout();
    if (headerView_) {
        CGRect f = headerView_->frame();
        // The header sits at the top of the content; RowLayout starts the first row at its height.
        f.origin = {0, 0};
        f.size.width = bounds().size.width;
        headerView_->setFrame(f);
    }
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    core_.tile();
}

void UITableView::didChangeContentOffset()
{
    core_.ensureLayout();
    // Since the bounds origin is the offset, matching the bounds keeps the background fixed on
    // screen while the rows scroll.
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    core_.tile();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    core_.deleteItems(paths);
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    core_.insertItems(paths);
}

long UITableView::numberOfSections() const
{
    return core_.numberOfSections();
}

long UITableView::numberOfRowsInSection(long section) const
{
    return core_.numberOfItems(section);
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath &path) const
{
    return core_.cellAt(path);
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell *cell) const
{
    return core_.indexPathOf(cell);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const
{
    return core_.indexPathAt(point);
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const
{
    return core_.visibleCells();
}

std::optional<CGRect> UITableView::rectForRowAtIndexPath(const NSIndexPath &path) const
{
    return core_.frameFor(path);
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath &path, UITableViewScrollPosition position, bool animated)
{
    core_.scrollTo(path, position, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const
{
    const auto selected = core_.selectedIndexPaths();
    // Only the first selected path is reported.
    return selected.empty() ? std::nullopt : std::optional(selected.front());
}

void UITableView::selectRowAtIndexPath(const NSIndexPath &path, bool animated, UITableViewScrollPosition position)
{
    core_.select(path, animated, position);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath &path, bool animated)
{
    core_.deselect(path, animated);
}

void UITableView::touchesEnded(const UITouchSet &touches, const UIEvent *)
{
    if (touches.empty())
        return;
    // Only the first touch of the set is used, in table coordinates, which include the content
    // offset.
    core_.tapAt((*touches.begin())->locationInView(std::static_pointer_cast<UIView>(shared_from_this())));
}
