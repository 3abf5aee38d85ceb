#include "UITableView.h"

#include "ListCore.h"

#include <algorithm>

// Cells ----------------------------------------------------------------------------------------

UITableViewCell::UITableViewCell(const CGRect &frame) : UIView(frame)
{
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
    detailLabel_->setFont(UIFont::systemFontOfSize(style_ == UITableViewCellStyle::subtitle ? 12 : 17));
    separator_ = std::make_shared<UIView>(CGRectZero);
    separator_->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
    addSubview(contentView_);
    contentView_->addSubview(imageView_);
    contentView_->addSubview(textLabel_);
    contentView_->addSubview(detailLabel_);
    addSubview(separator_);
}

void UITableViewCell::setSeparator(bool shown, const std::optional<UIColor> &color)
{
    separator_->setHidden(!shown);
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
    if (view)
        insertSubviewBelow(view, contentView_);
    refreshSelection();
    setNeedsLayout();
}

void UITableViewCell::refreshSelection()
{
    const bool on = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::none;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!on);
    else
        contentView_->setBackgroundColor(on ? std::optional<UIColor>(UIColor::colorWithWhite(0.85, 1)) : std::nullopt);
}

void UITableViewCell::layoutSubviews()
{
    const CGRect b = bounds();
    const CGFloat accessory = accessory_ == UITableViewCellAccessoryType::none ? 0 : 30;
    contentView_->setFrame({{0, 0}, {b.size.width - accessory, b.size.height}});
    if (selectedBackgroundView_)
        selectedBackgroundView_->setFrame(b);
    separator_->setFrame({{15, b.size.height - 0.5}, {std::max<CGFloat>(0, b.size.width - 15), 0.5}});
    const CGRect c = contentView_->bounds();
    CGFloat x = 15;
    if (auto image = imageView_->image()) {
        const CGSize s = image->size();
        const CGFloat h = std::min(s.height, c.size.height);
        const CGFloat w = s.height > 0 ? s.width * h / s.height : 0;
        imageView_->setFrame({{x, (c.size.height - h) / 2}, {w, h}});
        x += w + 15;
    } else {
        imageView_->setFrame(CGRectZero);
    }
    const CGFloat width = std::max<CGFloat>(0, c.size.width - x - 15);
    const bool hasDetail = !detailLabel_->text().isEmpty() && style_ != UITableViewCellStyle::defaultStyle;
    if (style_ == UITableViewCellStyle::subtitle && hasDetail) {
        textLabel_->setFrame({{x, c.size.height / 2 - 20}, {width, 22}});
        detailLabel_->setFrame({{x, c.size.height / 2 + 2}, {width, 18}});
    } else if (hasDetail) {
        textLabel_->setFrame({{x, 0}, {width / 2, c.size.height}});
        detailLabel_->setTextAlignment(NSTextAlignment::right);
        detailLabel_->setFrame({{x + width / 2, 0}, {width / 2, c.size.height}});
    } else {
        textLabel_->setFrame({{x, 0}, {width, c.size.height}});
        detailLabel_->setFrame(CGRectZero);
    }
}

// Table ----------------------------------------------------------------------------------------

UITableView::UITableView(const CGRect &frame, UITableViewStyle style) : UIScrollView(frame), style_(style)
{
    setAlwaysBounceVertical(true);
    if (style == UITableViewStyle::grouped)
        setBackgroundColor(UIColor::groupTableViewBackgroundColor());
}

std::shared_ptr<UITableView> UITableView::make(const CGRect &frame, UITableViewStyle style)
{
    return std::make_shared<UITableView>(frame, style);
}

void UITableView::setDataSource(const std::weak_ptr<UITableViewDataSource> &ds)
{
    dataSource_ = ds;
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate> &d)
{
    delegate_ = d;
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(d));
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat h)
{
    rowHeight_ = h;
    needsReload_ = true;
    setNeedsLayout();
}

namespace {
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
    needsReload_ = true;
}

void UITableView::setTableFooterView(const UIView::Ptr &view)
{
    replaceView(*this, footerView_, view);
    needsReload_ = true;
}

void UITableView::setBackgroundView(const UIView::Ptr &view)
{
    replaceView(*this, backgroundView_, view);
    if (view)
        sendSubviewToBack(view);
}

void UITableView::registerCell(const QString &reuseIdentifier, CellFactory factory)
{
    pool_.registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const QString &reuseIdentifier)
{
    return pool_.dequeue(reuseIdentifier);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const QString &reuseIdentifier,
                                                                                const NSIndexPath &)
{
    if (auto cell = pool_.dequeue(reuseIdentifier))
        return cell;
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, reuseIdentifier);
}

void UITableView::reloadData()
{
    needsReload_ = true;
    selected_.reset();
    setNeedsLayout();
}

void UITableView::ensureLayout()
{
    if (!needsReload_ || tiling_)
        return;
    needsReload_ = false;
    recycleAll();
    counts_.clear();
    rows_.clear();
    auto ds = dataSource();
    auto d = tableDelegate();
    CGFloat y = headerView_ ? headerView_->frame().size.height : 0;
    if (ds) {
        const long sections = std::max(0L, ds->numberOfSectionsInTableView(*this));
        for (long s = 0; s < sections; ++s) {
            const long n = std::max(0L, ds->numberOfRowsInSection(*this, s));
            counts_.push_back(n);
            for (long r = 0; r < n; ++r) {
                const CGFloat h = std::max<CGFloat>(0, d ? d->heightForRowAtIndexPath(*this, {s, r}).value_or(rowHeight_) : rowHeight_);
                rows_.push_back({{s, r}, y, h});
                y += h;
            }
        }
    }
    if (footerView_) {
        CGRect f = footerView_->frame();
        f.origin = {0, y};
        f.size.width = bounds().size.width;
        footerView_->setFrame(f);
        y += f.size.height;
    }
    setContentSize({bounds().size.width, y});
}

std::function<void(const std::shared_ptr<UITableViewCell> &, const NSIndexPath &)>
UITableView::didEndDisplaying()
{
    auto d = tableDelegate();
    if (!d)
        return nullptr;
    return [this, d](const std::shared_ptr<UITableViewCell> &cell, const NSIndexPath &path) {
        d->didEndDisplayingCell(*this, cell, path);
    };
}

void UITableView::recycleAll()
{
    ListCore::recycleAll(visible_, pool_, didEndDisplaying());
}

void UITableView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    ensureLayout();
    if (headerView_) {
        CGRect f = headerView_->frame();
        f.origin = {0, 0};
        f.size.width = bounds().size.width;
        headerView_->setFrame(f);
    }
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    tile();
}

void UITableView::didChangeContentOffset()
{
    ensureLayout();
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    tile();
}

void UITableView::tile()
{
    if (tiling_)
        return;
    tiling_ = true;
    auto keep = shared_from_this();
    const CGRect b = bounds();
    std::map<NSIndexPath, CGRect> wanted;
    auto it = std::lower_bound(rows_.begin(), rows_.end(), b.minY(),
                               [](const RowFrame &r, CGFloat top) { return r.y + r.height <= top; });
    for (; it != rows_.end() && it->y < b.maxY(); ++it)
        wanted[it->path] = {{0, it->y}, {b.size.width, it->height}};
    std::vector<NSIndexPath> leaving;
    for (const auto &[path, cell] : visible_)
        if (!wanted.count(path))
            leaving.push_back(path);
    ListCore::recycleAt(visible_, leaving, pool_, didEndDisplaying());
    auto ds = dataSource();
    auto d = tableDelegate();
    for (auto &[path, frame] : wanted) {
        if (auto found = visible_.find(path); found != visible_.end()) {
            if (!(found->second->frame() == frame))
                found->second->setFrame(frame);
            continue;
        }
        if (!ds)
            break;
        auto cell = ds->cellForRowAtIndexPath(*this, path);
        if (!cell)
            continue;
        cell->setFrame(frame);
        cell->setSeparator(separatorStyle_ != UITableViewCellSeparatorStyle::none, separatorColor_);
        cell->setSelected(selected_ && *selected_ == path);
        insertSubview(cell, backgroundView_ ? 1 : 0);
        visible_[path] = cell;
        if (d)
            d->willDisplayCell(*this, cell, path);
    }
    tiling_ = false;
}

void UITableView::applyUpdate(const std::vector<NSIndexPath> &paths, bool deleting)
{
    ensureLayout();
    // The selection follows its row (and goes with a deleted one); deleted rows' cells leave the
    // screen now, the others are laid out again on the next layout pass.
    if (deleting)
        ListCore::recycleAt(visible_, paths, pool_, didEndDisplaying());
    const auto move = [&](const NSIndexPath &p) -> std::optional<NSIndexPath> {
        return deleting ? ListCore::afterDelete(p, paths) : std::optional(ListCore::afterInsert(p, paths));
    };
    visible_ = ListCore::remapKeys(visible_, move);
    if (selected_)
        selected_ = move(*selected_);
    needsReload_ = true; // measures the rows again; the selection stays as moved
    setNeedsLayout();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    applyUpdate(paths, true);
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath> &paths)
{
    applyUpdate(paths, false);
}

long UITableView::numberOfSections() const
{
    const_cast<UITableView *>(this)->ensureLayout();
    return long(counts_.size());
}

long UITableView::numberOfRowsInSection(long section) const
{
    const_cast<UITableView *>(this)->ensureLayout();
    return section >= 0 && size_t(section) < counts_.size() ? counts_[size_t(section)] : 0;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath &path) const
{
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell *cell) const
{
    for (auto &[path, c] : visible_)
        if (c.get() == cell)
            return path;
    return std::nullopt;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const
{
    const_cast<UITableView *>(this)->ensureLayout();
    for (auto &r : rows_)
        if (point.y >= r.y && point.y < r.y + r.height)
            return r.path;
    return std::nullopt;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const
{
    std::vector<std::shared_ptr<UITableViewCell>> out;
    for (auto &[path, cell] : visible_)
        out.push_back(cell);
    return out;
}

std::optional<CGRect> UITableView::rectForRowAtIndexPath(const NSIndexPath &path) const
{
    const_cast<UITableView *>(this)->ensureLayout();
    for (auto &r : rows_)
        if (r.path == path)
            return CGRect{{0, r.y}, {bounds().size.width, r.height}};
    return std::nullopt;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath &path, UITableViewScrollPosition position, bool animated)
{
    auto rect = rectForRowAtIndexPath(path);
    if (!rect)
        return;
    const CGRect b = bounds();
    CGPoint o = contentOffset();
    switch (position) {
    case UITableViewScrollPosition::top: o.y = rect->minY(); break;
    case UITableViewScrollPosition::middle: o.y = rect->midY() - b.size.height / 2; break;
    case UITableViewScrollPosition::bottom: o.y = rect->maxY() - b.size.height; break;
    case UITableViewScrollPosition::none:
        scrollRectToVisible(*rect, animated);
        return;
    }
    o.y = std::clamp(o.y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset(o, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const
{
    return selected_;
}

void UITableView::selectRowAtIndexPath(const NSIndexPath &path, bool animated, UITableViewScrollPosition position)
{
    if (selected_ && *selected_ != path)
        deselectRowAtIndexPath(*selected_, animated);
    selected_ = path;
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setSelected(true, animated);
    if (position != UITableViewScrollPosition::none)
        scrollToRowAtIndexPath(path, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath &path, bool animated)
{
    if (selected_ && *selected_ == path)
        selected_.reset();
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
}

void UITableView::touchesEnded(const UITouchSet &touches, const UIEvent *)
{
    if (touches.empty() || !allowsSelection_)
        return;
    auto keep = shared_from_this();
    const CGPoint p = (*touches.begin())->locationInView(std::static_pointer_cast<UIView>(shared_from_this()));
    auto path = indexPathForRowAtPoint(p);
    if (!path)
        return;
    selectRowAtIndexPath(*path, true, UITableViewScrollPosition::none);
    if (cellTapHandler_)
        if (auto cell = cellForRowAtIndexPath(*path))
            cellTapHandler_(cell);
    if (auto d = tableDelegate())
        d->didSelectRowAtIndexPath(*this, *path);
}
