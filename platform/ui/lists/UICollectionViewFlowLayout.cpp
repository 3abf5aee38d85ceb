/*
 * Computes every item frame in one pass, section by section, and records rows as y ranges so
 * rectangle queries can binary-search them. prepareLayout reads counts back through the collection
 * view and must run before the queries. invalidateLayout only clears the valid flag, so the old
 * frames still answer until the next prepare.
 */
#include "UICollectionViewFlowLayout.h"

#include "UICollectionView.h"

#include <algorithm>

void UICollectionViewFlowLayout::prepareLayout(UICollectionView &view)
{
    frames_.clear();
    rows_.clear();
    const CGFloat width = view.bounds().size.width;
    // The delegate is asked per section and per item only if it derives from the flow-layout
    // delegate; otherwise the layout's own properties apply.
    auto flow = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view.collectionDelegate());
    CGFloat y = 0;
    const long sections = view.numberOfSections();
    for (long s = 0; s < sections; ++s) {
        const long count = view.numberOfItemsInSection(s);
        const UIEdgeInsets inset = flow ? flow->insetForSectionAtIndex(view, *this, s).value_or(sectionInset) : sectionInset;
        const CGFloat lineSpacing = flow ? flow->minimumLineSpacingForSectionAtIndex(view, *this, s).value_or(minimumLineSpacing)
                                         : minimumLineSpacing;
        const CGFloat itemSpacing = flow ? flow->minimumInteritemSpacingForSectionAtIndex(view, *this, s).value_or(minimumInteritemSpacing)
                                         : minimumInteritemSpacing;
        // Insets wider than the view clamp the space to zero, so rows then hold one item unless
        // items and spacing have zero width.
        const CGFloat available = std::max<CGFloat>(0, width - inset.left - inset.right);
        std::vector<CGRect> frames(size_t(std::max(0L, count)));
        y += inset.top;
        long i = 0;
        bool firstRow = true;
        while (i < count) {
            // Gather one row.
            long start = i;
            CGFloat used = 0, rowHeight = 0;
            std::vector<CGSize> sizes;
            while (i < count) {
                CGSize sz = itemSize;
                if (flow)
                    sz = flow->sizeForItemAtIndexPath(view, *this, {s, i}).value_or(itemSize);
                sz.width = std::max<CGFloat>(0, sz.width);
                sz.height = std::max<CGFloat>(0, sz.height);
                const CGFloat need = sizes.empty() ? sz.width : used + itemSpacing + sz.width;
                // The first item of a row is always taken even if wider than the space, so the
                // loop always advances; 0.001 absorbs rounding. Example: available 320, spacing
                // 10, widths 100: totals 100, 210, 320 fit, and a fourth needs 430 and starts the
                // next row.
                if (!sizes.empty() && need > available + 0.001)
                    break;
                used = need;
                rowHeight = std::max(rowHeight, sz.height);
                sizes.push_back(sz);
                ++i;
            }
            if (!firstRow)
                y += lineSpacing;
            firstRow = false;
            const long n = long(sizes.size());
            CGFloat totalWidth = 0;
            for (auto &sz : sizes)
                totalWidth += sz.width;
            // A full row spreads its spare width between items; a lone item is centred.
            const bool lone = n == 1;
            // Example: three items of 100 in 320 give a gap of (320-300)/2 = 10; in 340 the gap is
            // 20. The gap never drops below itemSpacing.
            const CGFloat gap = lone ? 0 : std::max(itemSpacing, (available - totalWidth) / CGFloat(n - 1));
            // A lone item of width 100 in 320 starts at inset.left + 110.
            CGFloat x = inset.left + (lone ? (available - totalWidth) / 2 : 0);
            for (long k = 0; k < n; ++k) {
                const CGSize sz = sizes[size_t(k)];
                // Shorter items are centred vertically within the row height.
                frames[size_t(start + k)] = {{x, y + (rowHeight - sz.height) / 2}, sz};
                x += sz.width + gap;
            }
            rows_.push_back({y, y + rowHeight, s, start, n});
            y += rowHeight;
        }
        y += inset.bottom;
        frames_.push_back(std::move(frames));
    }
    contentSize_ = {width, y};
    valid_ = true;
}

std::vector<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForElementsInRect(const CGRect &rect) const
{
    std::vector<UICollectionViewLayoutAttributes> out;
    // Rows are in increasing y: find the first row that ends below the rect's top.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), rect.minY(),
                               [](const Row &r, CGFloat top) { return r.maxY <= top; });
    for (; it != rows_.end() && it->minY < rect.maxY(); ++it)
        for (long k = 0; k < it->count; ++k) {
            const NSIndexPath path{it->section, it->firstItem + k};
            const CGRect &f = frames_[size_t(it->section)][size_t(path.item)];
            // Zero-size items never intersect, so they are included when the rect contains their
            // origin.
            if (f.intersects(rect) || (f.isEmpty() && rect.contains(f.origin)))
                out.push_back({path, f});
        }
    return out;
}

std::optional<CGRect> UICollectionViewFlowLayout::frameForItem(const NSIndexPath &path) const
{
    // An out-of-range section or item yields nullopt instead of indexing past the vectors.
    if (path.section < 0 || size_t(path.section) >= frames_.size())
        return std::nullopt;
    const auto &f = frames_[size_t(path.section)];
    if (path.item < 0 || size_t(path.item) >= f.size())
        return std::nullopt;
    return f[size_t(path.item)];
}
