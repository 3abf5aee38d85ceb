#pragma once

#include "platform/ui/core/CALayer.h"
#include "platform/ui/core/UIView.h"

#include <functional>
#include <memory>

// Entry animations for grid cells: the cell's content view starts from a displaced, turned or
// shrunken transform at 80 % opacity and animates back to its natural state.
class CellAnimator {
public:
    // Builds a start transform from the cell's own layer; reads only its bounds.
    using TransformBuilder = std::function<CATransform3D(const CALayer &layer)>;

    // The start transforms, made on first read and shared from then on.
    static const TransformBuilder &tiltTransform();
    static const TransformBuilder &swingTransform();
    static const TransformBuilder &pivotTransform();
    static const TransformBuilder &foldTransform();
    static const TransformBuilder &flipTransform();
    static const TransformBuilder &scaleTransform();
    static const TransformBuilder &slideTransform();

    // Any cell with a content view (collection or table cell).
    template <class Cell>
    static void animate(const std::shared_ptr<Cell> &cell, const TransformBuilder &transform,
                        double duration)
    {
        animateContent(*cell->layer(), cell->contentView(), transform, duration);
    }

    // The animation block: back to the natural state.
    static void resetToIdentity(UIView &view);

private:
    static void animateContent(const CALayer &cellLayer, const std::shared_ptr<UIView> &contentView,
                               const TransformBuilder &transform, double duration);
};
