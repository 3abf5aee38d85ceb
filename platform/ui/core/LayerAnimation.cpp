/*
 * Turns a clock time into eased progress for one animation and blends two values of the same kind
 * at that progress. The timing curves are cubic beziers whose x is inverted by bisection, and
 * valueAt feeds progress into interpolateLayerValue.
 */
#include "LayerAnimation.h"

#include <algorithm>
#include <cmath>

namespace {
// Cubic bezier timing (x1, y1, x2, y2) solved for x by bisection; smooth enough for painting and
// exact at both ends.
double bezier(double t, double p1, double p2)
{
    // The Bernstein form with fixed end points 0 and 1, so the curve gives 0 at t 0 and 1 at t 1.
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double solve(double x, double x1, double y1, double x2, double y2)
{
    // Bisection assumes x rises with t, which holds for the control points used here; 40 halvings
    // narrow t to 2^-40.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bezier(t, x1, x2) < x)
            lo = t;
        else
            hi = t;
    }
    return bezier(t, y1, y2);
}

CGFloat mix(CGFloat a, CGFloat b, double f)
{
    return a + (b - a) * f;
}
} // namespace

double LayerAnimation::progress(double now) const
{
    // A zero or negative duration jumps straight to the end, even before begin, because this check
    // comes first.
    if (duration <= 0 || now >= begin + duration)
        return 1;
    if (now <= begin)
        return 0;
    // For example, begin 2, duration 0.5 and now 2.25 give x 0.5, which the symmetric easeInOut
    // curve maps to 0.5.
    const double x = (now - begin) / duration;
    switch (curve) {
    case UIViewAnimationCurve::linear:
        return x;
    case UIViewAnimationCurve::easeIn:
        return solve(x, 0.42, 0, 1, 1);
    case UIViewAnimationCurve::easeOut:
        return solve(x, 0, 0, 0.58, 1);
    case UIViewAnimationCurve::easeInOut:
        // easeInOut, and any value outside the enum, falls through to the shared return below.
        break;
    }
    return solve(x, 0.42, 0, 0.58, 1);
}

LayerAnimation::Value LayerAnimation::valueAt(double now) const
{
    return interpolateLayerValue(from, to, progress(now));
}

LayerAnimation::Value interpolateLayerValue(const LayerAnimation::Value &from,
                                            const LayerAnimation::Value &to, double f)
{
    // Values of different kinds snap to `to`, and f of 1 or more returns `to` exactly.
    if (f >= 1 || from.index() != to.index())
        return to;
    if (f <= 0)
        return from;
    if (auto *a = std::get_if<CGRect>(&from)) {
        const auto &b = std::get<CGRect>(to);
        return CGRect{{mix(a->origin.x, b.origin.x, f), mix(a->origin.y, b.origin.y, f)},
                      {mix(a->size.width, b.size.width, f), mix(a->size.height, b.size.height, f)}};
    }
    if (auto *a = std::get_if<CGPoint>(&from)) {
        const auto &b = std::get<CGPoint>(to);
        return CGPoint{mix(a->x, b.x, f), mix(a->y, b.y, f)};
    }
    if (auto *a = std::get_if<double>(&from))
        return mix(*a, std::get<double>(to), f);
    if (auto *a = std::get_if<CATransform3D>(&from))
        return CATransform3DInterpolate(*a, std::get<CATransform3D>(to), f);
    // QColor is the only alternative left. Channels, alpha included, are blended straight rather
    // than premultiplied.
    const auto &ca = std::get<QColor>(from), &cb = std::get<QColor>(to);
    return QColor::fromRgbF(float(mix(ca.redF(), cb.redF(), f)), float(mix(ca.greenF(), cb.greenF(), f)),
                            float(mix(ca.blueF(), cb.blueF(), f)), float(mix(ca.alphaF(), cb.alphaF(), f)));
}
