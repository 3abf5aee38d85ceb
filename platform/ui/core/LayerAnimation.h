#pragma once

#include "CATransform3D.h"

#include <QColor>

#include <variant>

enum class UIViewAnimationCurve { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };

// One animated property of a layer: from the value on screen when the change was made to the new
// model value, over [begin, begin + duration] on the run loop's clock.
struct LayerAnimation {
    enum class Key { bounds, position, opacity, transform, backgroundColor };
    using Value = std::variant<CGRect, CGPoint, double, CATransform3D, QColor>;

    Key key = Key::opacity;
    Value from;
    Value to;
    double begin = 0;
    double duration = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurve::easeInOut;

    // 0...1 progress after the curve at time now.
    double progress(double now) const;
    Value valueAt(double now) const;
};

// Interpolation between two values of one key.
LayerAnimation::Value interpolateLayerValue(const LayerAnimation::Value &from,
                                            const LayerAnimation::Value &to, double f);
