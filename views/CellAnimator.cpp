/*
 * Builds the start transforms of the cell entry animations and plays them. Each builder is a
 * static lambda made on first call and returned by reference, reading only the cell layer's
 * bounds, so one builder serves cells of any size. animateContent applies a builder's transform
 * and 80 % opacity to the content view at once, then animates back to identity and full opacity.
 */
#include "views/CellAnimator.h"

#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
} // namespace

// Each step pre-multiplies, so the step written last acts first on the layer's points.

const CellAnimator::TransformBuilder &CellAnimator::tiltTransform()
{
    static const TransformBuilder t = [](const CALayer &) {
        CATransform3D m = CATransform3DIdentity;
        // Dividing by 180 turns degrees to radians; the layer is shifted by (-20, -20) points and
        // then turned -15 degrees about z.
        m = CATransform3DRotate(m, (pi / 180) * -15, 0, 0, 1);
        return CATransform3DTranslate(m, -20, -20, 0);
    };
    return t;
}

const CellAnimator::TransformBuilder &CellAnimator::swingTransform()
{
    static const TransformBuilder t = [](const CALayer &layer) {
        const CGFloat w = layer.bounds().size.width;
        CATransform3D m = CATransform3DIdentity;
        m.m34 = -0.002; // the only one seen in perspective: it turns towards the viewer
        // Example with w = 300: a point moves 150 right, turns a quarter about y, then moves 150
        // back, so for a layer anchored at its centre the left edge is the hinge.
        m = CATransform3DTranslate(m, -w / 2, 0, 0);
        m = CATransform3DRotate(m, pi * 0.5, 0, 1, 0);
        return CATransform3DTranslate(m, w / 2, 0, 0);
    };
    return t;
}

const CellAnimator::TransformBuilder &CellAnimator::pivotTransform()
{
    static const TransformBuilder t = [](const CALayer &layer) {
        const CGFloat w = layer.bounds().size.width;
        // The same left-edge hinge as the swing, but a quarter turn about z, so the cell starts
        // standing on its side.
        CATransform3D m = CATransform3DTranslate(CATransform3DIdentity, -w / 2, 0, 0);
        m = CATransform3DRotate(m, -pi * 0.5, 0, 0, 1);
        return CATransform3DTranslate(m, w / 2, 0, 0);
    };
    return t;
}

const CellAnimator::TransformBuilder &CellAnimator::foldTransform()
{
    static const TransformBuilder t = [](const CALayer &layer) {
        const CGFloat h = layer.bounds().size.height;
        // Example with h = 100: a point first moves 50 down, the quarter turn about x flattens its
        // y to 0, and the last shift puts it at y = 50.
        CATransform3D m = CATransform3DTranslate(CATransform3DIdentity, 0, h / 2, 0);
        m = CATransform3DRotate(m, pi * 0.5, 1, 0, 0);
        // Both shifts go down: the folded cell lies on the line of its bottom edge.
        return CATransform3DTranslate(m, 0, h / 2, 0);
    };
    return t;
}

const CellAnimator::TransformBuilder &CellAnimator::flipTransform()
{
    static const TransformBuilder t = [](const CALayer &layer) {
        const CGFloat h = layer.bounds().size.height;
        // A turn about y leaves y alone, so the two vertical shifts cancel: the start is the layer
        // mirrored left to right about its anchor.
        CATransform3D m = CATransform3DTranslate(CATransform3DIdentity, 0, h / 2, 0);
        m = CATransform3DRotate(m, pi, 0, 1, 0);
        return CATransform3DTranslate(m, 0, -h / 2, 0);
    };
    return t;
}

const CellAnimator::TransformBuilder &CellAnimator::scaleTransform()
{
    static const TransformBuilder t = [](const CALayer &) {
        return CATransform3DScale(CATransform3DIdentity, 0.8, 0.8, 0.8);
    };
    return t;
}

const CellAnimator::TransformBuilder &CellAnimator::slideTransform()
{
    static const TransformBuilder t = [](const CALayer &layer) {
        return CATransform3DTranslate(CATransform3DIdentity, -layer.bounds().size.width / 2, 0, 0);
    };
    return t;
}

void CellAnimator::resetToIdentity(UIView &view)
{
    // Both properties are set inside the animation block, so both animate back together.
    view.layer()->setTransform(CATransform3DIdentity);
    view.layer()->setOpacity(1.0f);
}

void CellAnimator::animateContent(const CALayer &cellLayer, const std::shared_ptr<UIView> &contentView,
                                  const TransformBuilder &transform, double duration)
{
    // A null view or empty builder leaves the view exactly as it was.
    if (!contentView || !transform)
        return;
    // The start state is set outside the animation so that it takes effect at once; only the
    // way back is animated.
    contentView->layer()->setTransform(transform(cellLayer));
    contentView->layer()->setOpacity(0.8f);
    // The block holds its own shared pointer, so the view stays alive until the animation has run.
    UIView::animateWithDuration(duration, [contentView] { resetToIdentity(*contentView); });
}
