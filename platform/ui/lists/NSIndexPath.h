/*
 * Index paths order by section, then item, through the defaulted comparisons, and hash by mixing
 * both fields so they can key unordered containers.
 */
#pragma once

#include <compare>
#include <cstddef>
#include <functional>

// Section and item (row) of a list.
struct NSIndexPath {
    long section = 0;
    long item = 0;
    long row() const { return item; }
    // Both factories take the item first but store the section first, matching the field order.
    static NSIndexPath indexPathForItem(long item, long section) { return {section, item}; }
    static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
    auto operator<=>(const NSIndexPath &) const = default;
    bool operator==(const NSIndexPath &) const = default;
};

template <> struct std::hash<NSIndexPath> {
    size_t operator()(const NSIndexPath &p) const noexcept
    {
        return std::hash<long>()(p.section) * 1000003u ^ std::hash<long>()(p.item);
    }
};
