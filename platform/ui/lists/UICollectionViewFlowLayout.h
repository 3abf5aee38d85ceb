#pragma once

#include "ListLayout.h"

#include <memory>
#include <optional>
#include <vector>

class UICollectionView;

enum class UICollectionViewScrollDirection { vertical, horizontal };

using UICollectionViewLayoutAttributes = ListLayoutAttributes;

// Vertical flow: items fill rows left to right within the section insets; full rows spread their
// spare width evenly between items, a row of one item is centred; rows are as tall as their
// tallest item and line spacing apart. Sizes come from the delegate when it answers, else
// itemSize. Frames are kept per item so a lookup by rectangle is a binary search over rows.
class UICollectionViewFlowLayout {
public:
    virtual ~UICollectionViewFlowLayout() = default;
    static std::shared_ptr<UICollectionViewFlowLayout> make()
    {
        return std::make_shared<UICollectionViewFlowLayout>();
    }

    CGSize itemSize{50, 50};
    CGSize estimatedItemSize{0, 0};
    CGFloat minimumLineSpacing = 10;
    CGFloat minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;
    UICollectionViewScrollDirection scrollDirection = UICollectionViewScrollDirection::vertical;

    // Recomputes every frame from the collection view's data source and delegate.
    virtual void prepareLayout(UICollectionView &view);
    CGSize collectionViewContentSize() const { return contentSize_; }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect &rect) const;
    std::optional<CGRect> frameForItem(const NSIndexPath &path) const;
    void invalidateLayout() { valid_ = false; }
    bool isValid() const { return valid_; }

private:
    struct Row {
        CGFloat minY, maxY;
        long section;
        long firstItem, count;
    };
    std::vector<std::vector<CGRect>> frames_; // per section
    std::vector<Row> rows_;
    CGSize contentSize_;
    bool valid_ = false;
};
