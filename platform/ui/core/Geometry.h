/*
 * Value types for the point-based geometry: points, sizes, vectors, rectangles and edge insets,
 * all in doubles and convertible to Qt's floating types. A rectangle stores its origin and size as
 * given, so its size may be negative, while its edge, width and height queries normalise that. The
 * free functions mostly forward to those members, and intersection and union build their results
 * from the normalised edges, so their sizes come out non-negative.
 */
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

// Points, sizes and rectangles in points (the screen's scale turns them into pixels when painting).
using CGFloat = double;

struct CGPoint {
    CGFloat x = 0, y = 0;
    bool operator==(const CGPoint &) const = default;
    QPointF toQt() const { return {x, y}; }
    static CGPoint fromQt(const QPointF &p) { return {p.x(), p.y()}; }
};

struct CGSize {
    CGFloat width = 0, height = 0;
    bool operator==(const CGSize &) const = default;
    QSizeF toQt() const { return {width, height}; }
};

struct CGVector {
    CGFloat dx = 0, dy = 0;
    bool operator==(const CGVector &) const = default;
};

// The stored size may be negative. For example, origin x 10 with width -4 gives minX 6, maxX 10,
// width 4 and midX 8, since the midpoint is the same whichever way the rectangle is stored.
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect &) const = default;

    // Normalised edges: a negative size counts from the other side.
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    CGFloat midX() const { return origin.x + size.width / 2; }
    CGFloat midY() const { return origin.y + size.height / 2; }
    CGFloat width() const { return std::abs(size.width); }
    CGFloat height() const { return std::abs(size.height); }
    // Only a zero width or height counts as empty; a negative size does not.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Half-open on both axes: (0, 0, 10, 10) contains (0, 0) but not (10, 5).
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const CGRect &o) const
    {
        // Strict comparisons, so two rectangles that only share an edge do not intersect, and an
        // empty one never does.
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() &&
               minY() < o.maxY() && o.minY() < maxY();
    }
    // The raw, possibly negative size is passed to Qt unchanged.
    QRectF toQt() const { return {origin.x, origin.y, size.width, size.height}; }
    static CGRect fromQt(const QRectF &r) { return {{r.x(), r.y()}, {r.width(), r.height()}}; }
};

struct UIEdgeInsets {
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const UIEdgeInsets &) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return {w, h}; }
inline CGVector CGVectorMake(CGFloat dx, CGFloat dy) { return {dx, dy}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline UIEdgeInsets UIEdgeInsetsMake(CGFloat t, CGFloat l, CGFloat b, CGFloat r) { return {t, l, b, r}; }

inline CGFloat CGRectGetMinX(const CGRect &r) { return r.minX(); }
inline CGFloat CGRectGetMinY(const CGRect &r) { return r.minY(); }
inline CGFloat CGRectGetMaxX(const CGRect &r) { return r.maxX(); }
inline CGFloat CGRectGetMaxY(const CGRect &r) { return r.maxY(); }
inline CGFloat CGRectGetMidX(const CGRect &r) { return r.midX(); }
inline CGFloat CGRectGetMidY(const CGRect &r) { return r.midY(); }
inline CGFloat CGRectGetWidth(const CGRect &r) { return r.width(); }
inline CGFloat CGRectGetHeight(const CGRect &r) { return r.height(); }
inline bool CGRectIsEmpty(const CGRect &r) { return r.isEmpty(); }
inline bool CGRectContainsPoint(const CGRect &r, CGPoint p) { return r.contains(p); }
inline bool CGRectIntersectsRect(const CGRect &a, const CGRect &b) { return a.intersects(b); }
inline CGRect CGRectOffset(const CGRect &r, CGFloat dx, CGFloat dy)
{
    return {{r.origin.x + dx, r.origin.y + dy}, r.size};
}
inline CGRect CGRectInset(const CGRect &r, CGFloat dx, CGFloat dy)
{
    // Starts from the normalised edges. (0, 0, 10, 10) inset by 2 and 3 gives (2, 3, 6, 4);
    // negative insets grow it, and insets over half the size leave a negative size.
    return {{r.minX() + dx, r.minY() + dy}, {r.width() - 2 * dx, r.height() - 2 * dy}};
}
inline CGRect UIEdgeInsetsInsetRect(const CGRect &r, const UIEdgeInsets &i)
{
    // Unlike CGRectInset, this uses the stored origin and size without normalising them.
    return {{r.origin.x + i.left, r.origin.y + i.top},
            {r.size.width - i.left - i.right, r.size.height - i.top - i.bottom}};
}
inline CGRect CGRectIntersection(const CGRect &a, const CGRect &b)
{
    // No overlap, including rectangles that only touch, gives CGRectZero rather than a zero-sized
    // rectangle at the touching point.
    if (!a.intersects(b))
        return CGRectZero;
    CGFloat x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    CGFloat x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
inline CGRect CGRectUnion(const CGRect &a, const CGRect &b)
{
    // An empty operand is ignored even when its origin lies outside the other rectangle.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    CGFloat x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    CGFloat x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
