#pragma once

#include "NSIndexPath.h"
#include "platform/ui/core/Geometry.h"

#include <optional>
#include <vector>

// Where one item of a list sits, in the list's content coordinates.
struct ListLayoutAttributes {
    NSIndexPath indexPath;
    CGRect frame;
};

// The geometry of a list, the one thing the collection and table views do differently: the shared
// core asks it for frames and never places an item itself.
class ListLayout {
public:
    virtual ~ListLayout() = default;
    // False once anything that moves items has changed; the core prepares it again before use.
    virtual bool isValid() const = 0;
    virtual void invalidate() = 0;
    // Measures every item for this width (the list's item counts are already current).
    virtual void prepare(CGFloat width) = 0;
    virtual CGSize contentSize() const = 0;
    virtual std::optional<CGRect> frameFor(const NSIndexPath &path) const = 0;
    // The items whose frames meet the rectangle, in index-path order.
    virtual std::vector<ListLayoutAttributes> itemsIn(const CGRect &rect) const = 0;
};

// Both lists take the same positions (the collection view calls the middle one centredVertically).
enum class ListScrollPosition { none, top, middle, centeredVertically = middle, bottom };
