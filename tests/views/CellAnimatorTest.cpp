/*
 * Checks CellAnimator's transform builders and its entry animation against hand-computed geometry.
 * Each builder returns a function of a layer, so the tests apply it to layers of chosen bounds.
 * They then map points, taken relative to the layer's centre, through the result to see where
 * hinges, edges and the centre end up. Empty bounds expose the bare rotations without hinge
 * offsets. The animation tests read model and presentation values while advancing simulated time.
 */
#include "AppTestCase.h"

#include "platform/ui/lists/UICollectionViewCell.h"
#include "views/CellAnimator.h"

#include <cmath>
#include <numbers>

namespace {

CALayer::Ptr layerOfSize(CGFloat w, CGFloat h)
{
    auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, w, h));
    return layer;
}

// Points are relative to the layer's centre, as the layer's transform sees them.
CGPoint map(const CATransform3D &t, CGPoint p)
{
    return CATransform3DApply(t, p);
}

void expectNear(CGPoint actual, CGPoint expected, const char *what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

void expectMatrixNear(const CATransform3D &a, const CATransform3D &b)
{
    // Walks the sixteen entries from m11 onward in declaration order, each compared with a 1e-12
    // tolerance.
    const CGFloat *x = &a.m11, *y = &b.m11;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(x[i], y[i], 1e-12) << "entry " << i;
}

} // namespace

class CellAnimatorTest : public AppTestCase {};

TEST_F(CellAnimatorTest, LayerIndependentTransformsIgnoreTheBounds)
{
    const auto empty = layerOfSize(0, 0), real = layerOfSize(300, 200);
    // Each builder is called afresh and applied to a zero-sized layer and a 300 by 200 layer;
    // equal results show that neither transform depends on bounds.
    for (auto builder : {&CellAnimator::scaleTransform, &CellAnimator::tiltTransform})
        EXPECT_EQ(builder()(*empty), builder()(*real));

    CATransform3D scale = CellAnimator::scaleTransform()(*real);
    EXPECT_EQ(scale, (CATransform3D{0.8, 0, 0, 0, 0, 0.8, 0, 0, 0, 0, 0.8, 0, 0, 0, 0, 1}));

    // Tilt: the shift acts first, then the -15 degree turn in the screen plane.
    const double a = -15 * std::numbers::pi / 180;
    // With a = -15°, cos a ≈ 0.966 and sin a ≈ -0.259, so the centre lands near (-24.49, -14.14).
    CGPoint origin = map(CellAnimator::tiltTransform()(*real), {0, 0});
    expectNear(origin, {-20 * std::cos(a) + 20 * std::sin(a), -20 * std::sin(a) - 20 * std::cos(a)},
               "tilt moves the centre by (-20,-20) turned by the angle");
}

TEST_F(CellAnimatorTest, SlideShiftsByHalfTheWidthAndIsIdentityWithoutBounds)
{
    // Half of the 300-point width is 150, moved to the left; a zero width gives a zero shift and
    // so the identity.
    EXPECT_EQ(CellAnimator::slideTransform()(*layerOfSize(300, 80)),
              CATransform3DMakeTranslation(-150, 0, 0));
    EXPECT_TRUE(CATransform3DIsIdentity(CellAnimator::slideTransform()(*layerOfSize(0, 0))));
}

TEST_F(CellAnimatorTest, EmptyBoundsLeaveTheBareRotations)
{
    const auto empty = layerOfSize(0, 0);
    const double pi = std::numbers::pi;
    // m34 = -0.002 is the perspective term the swing is expected to carry under its quarter turn
    // about y.
    CATransform3D perspective = CATransform3DIdentity;
    perspective.m34 = -0.002;
    expectMatrixNear(CellAnimator::swingTransform()(*empty),
                     CATransform3DRotate(perspective, pi / 2, 0, 1, 0));
    expectMatrixNear(CellAnimator::pivotTransform()(*empty), CATransform3DMakeRotation(-pi / 2, 0, 0, 1));
    expectMatrixNear(CellAnimator::foldTransform()(*empty), CATransform3DMakeRotation(pi / 2, 1, 0, 0));
    expectMatrixNear(CellAnimator::flipTransform()(*empty), CATransform3DMakeRotation(pi, 0, 1, 0));
}

TEST_F(CellAnimatorTest, HingedTransformsTurnAboutTheirEdges)
{
    const auto layer = layerOfSize(300, 200); // edges at x = -150/150, y = -100/100

    // Pivot: a quarter turn in the plane about the midpoint of the left edge.
    const CATransform3D pivot = CellAnimator::pivotTransform()(*layer);
    expectNear(map(pivot, {-150, 0}), {-150, 0}, "pivot keeps its hinge");
    // The right end, 300 points from the hinge, turns a quarter round it to x = -150, 300 points
    // above or below. Only the size of y is checked, so the turn's direction does not matter.
    const CGPoint right = map(pivot, {150, 0});
    EXPECT_NEAR(right.x, -150, 1e-9);
    EXPECT_NEAR(std::abs(right.y), 300, 1e-9);

    // Swing: hinged on the left edge and seen edge-on in perspective: every point of the turned
    // cell lies on the line from the vanishing point (the centre) through its hinge point.
    const CATransform3D swing = CellAnimator::swingTransform()(*layer);
    EXPECT_NE(swing.m34, 0.0);
    for (CGFloat y : {-100.0, 0.0, 100.0}) {
        expectNear(map(swing, {-150, y}), {-150, y}, "swing keeps its hinge");
        for (CGFloat x : {0.0, 150.0}) {
            const CGPoint p = map(swing, {x, y});
            // p.x × y = p.y × (-150) holds exactly when p lies on the line through the origin and
            // (-150, y). x between -150 and 0 shows the far part of the cell pulled toward the
            // centre by perspective.
            EXPECT_NEAR(p.x * y, p.y * -150, 1e-9) << "on the ray through the hinge point";
            EXPECT_GT(p.x, -150);
            EXPECT_LT(p.x, 0);
        }
    }

    // Fold: every point ends on the line of the bottom edge.
    const CATransform3D fold = CellAnimator::foldTransform()(*layer);
    // The centre, the top-left corner and an inner point all land on y = 100, the bottom edge.
    for (CGPoint p : {CGPoint{0, 0}, CGPoint{-150, -100}, CGPoint{120, 60}})
        EXPECT_NEAR(map(fold, p).y, 100, 1e-9);

    // Flip: the two shifts cancel, for every height: a mirror image about the vertical axis.
    for (CGFloat h : {0.0, 37.0, 200.0}) {
        // Heights 0, 37 and 200 all give the plain 180° turn about y, so the vertical shifts
        // before and after the turn cancel for any height.
        const CATransform3D flip = CellAnimator::flipTransform()(*layerOfSize(300, h));
        expectMatrixNear(flip, CATransform3DMakeRotation(std::numbers::pi, 0, 1, 0));
        expectNear(map(flip, {40, 30}), {-40, 30}, "flip mirrors");
    }
}

TEST_F(CellAnimatorTest, EntryAnimationStartsAtEightyPercentAndEndsExactlyAtRest)
{
    // A zero duration skips the mid-animation checks but must still leave the presentation values
    // at rest.
    for (double duration : {0.4, 0.0}) {
        auto cell = std::make_shared<UICollectionViewCell>(CGRectMake(0, 0, 120, 180));
        const CATransform3D cellTransform = cell->layer()->transform();
        CellAnimator::animate(cell, CellAnimator::scaleTransform(), duration);

        const auto &content = cell->contentView()->layer();
        // The model values are at the rest state at once; only the presentation values animate
        // from the start state.
        EXPECT_TRUE(CATransform3DIsIdentity(content->transform())) << "the model is at rest at once";
        EXPECT_EQ(content->opacity(), 1.0f);
        if (duration > 0) {
            // The start state is the scale transform built from the cell's own layer, with opacity
            // starting at 0.8.
            EXPECT_EQ(content->presentationTransform(), CellAnimator::scaleTransform()(*cell->layer()));
            EXPECT_FLOAT_EQ(content->presentationOpacity(), 0.8f);
            advance(duration / 2);
            EXPECT_GT(content->presentationOpacity(), 0.8f);
            EXPECT_LT(content->presentationOpacity(), 1.0f);
        }
        // Adding duration + 0.05 on top of the half already advanced goes past the end, even for a
        // zero duration.
        advance(duration + 0.05);
        EXPECT_TRUE(CATransform3DIsIdentity(content->presentationTransform()));
        EXPECT_EQ(content->presentationOpacity(), 1.0f);
        // The animation acts on the content view's layer, so the cell's own layer keeps the
        // transform it had before.
        EXPECT_EQ(cell->layer()->transform(), cellTransform) << "the cell's own layer never moves";
    }
}

TEST_F(CellAnimatorTest, ResetToIdentityRestoresAnyStartState)
{
    auto view = UIView::make(CGRectMake(0, 0, 50, 50));
    view->layer()->setTransform(CellAnimator::flipTransform()(*view->layer()));
    view->layer()->setOpacity(0.3f);
    // Starting from a flipped layer at 0.3 opacity, the reset must give the identity transform and
    // full opacity.
    CellAnimator::resetToIdentity(*view);
    EXPECT_TRUE(CATransform3DIsIdentity(view->layer()->transform()));
    EXPECT_EQ(view->layer()->opacity(), 1.0f);
}
