/*
 * Exercises the platform's animation and run-loop timing on the virtual clock that advance moves:
 * UIView block animations, where model values jump and presentation values interpolate, timers in
 * run-loop modes during a scroll drag, scroll deceleration with its delegate callbacks, and
 * dynamic-animator gravity and spin. Each test builds its own views and window, and nothing is
 * shared between tests.
 */
#include "UITestCase.h"

#include "platform/foundation/RunLoop.h"

#include <cmath>

namespace {
class AnimationTests : public UITestCase {};

TEST_F(AnimationTests, ModelValuesJumpAndPresentationFollowsTheClock)
{
    auto v = UIView::make(CGRectMake(0, 0, 100, 100));
    bool finished = false;
    UIView::animateWithDuration(1.0, [&] {
        v->setAlpha(0);
        v->setFrame(CGRectMake(100, 0, 100, 100));
        v->layer()->setTransform(CATransform3DMakeScale(2, 2, 1));
    }, [&](bool f) { finished = f; });

    // Model values at once.
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->frame(), CGRectMake(100, 0, 100, 100));
    // Presentation: start, half way (ease-in-ease-out is symmetric, so exactly half), end.
    const auto &layer = v->layer();
    EXPECT_FLOAT_EQ(layer->presentationOpacity(), 1.0f);
    // Frame (0, 0, 100, 100) puts the layer's position at x 50; the target frame at x 100 puts it
    // at 150, so half way it is 100.
    EXPECT_DOUBLE_EQ(layer->presentationPosition().x, 50);
    advance(0.5);
    // Opacity from 1 to 0 and scale from 1 to 2 give 0.5 and 1.5 at half time because the curve is
    // symmetric.
    EXPECT_NEAR(layer->presentationOpacity(), 0.5, 1e-3);
    EXPECT_NEAR(layer->presentationPosition().x, 100, 1e-3);
    EXPECT_NEAR(layer->presentationTransform().m11, 1.5, 1e-3);
    EXPECT_NEAR(layer->presentationLayer()->frame().origin.x, 50, 1e-3);
    EXPECT_FALSE(finished);
    advance(0.5);
    EXPECT_FLOAT_EQ(layer->presentationOpacity(), 0.0f);
    EXPECT_DOUBLE_EQ(layer->presentationPosition().x, 150);
    EXPECT_EQ(layer->presentationTransform(), CATransform3DMakeScale(2, 2, 1));
    EXPECT_TRUE(finished);
}

TEST_F(AnimationTests, RotationsTurnThroughTheMiddleInsteadOfShrinking)
{
    auto v = UIView::make(CGRectMake(0, 0, 100, 100));
    UIView::animateWithDuration(1, [&] { v->layer()->setTransform(CATransform3DMakeRotation(M_PI / 2, 0, 0, 1)); });
    advance(0.5);
    const CATransform3D half = v->layer()->presentationTransform();
    // A quarter turn seen half way is an eighth of a turn, with cos and sin of pi/4 in m11 and
    // m12; blending the matrix entries straight would give 0.5 in each, a shrunken square.
    EXPECT_NEAR(half.m11, std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(half.m12, std::sin(M_PI / 4), 1e-9);
    // A start state with perspective (a card swung open on its hinge) comes back to the identity.
    CATransform3D swing = CATransform3DIdentity;
    swing.m34 = -0.002;
    // Translating by -50, turning a quarter turn about the y axis and translating back by 50 turns
    // the 100-wide view about a vertical line through its left edge, seen through the perspective
    // in m34.
    swing = CATransform3DTranslate(CATransform3DRotate(CATransform3DTranslate(swing, -50, 0, 0), M_PI / 2, 0, 1, 0), 50, 0, 0);
    v->layer()->setTransform(swing);
    UIView::animateWithDuration(0.4, [&] { v->layer()->setTransform(CATransform3DIdentity); });
    advance(0.2);
    EXPECT_GT(v->layer()->presentationTransform().m11, 0.1);
    advance(0.2);
    EXPECT_EQ(v->layer()->presentationTransform(), CATransform3DIdentity);
}

TEST_F(AnimationTests, ZeroDurationJumpsAndCompletesOnTheNextTurn)
{
    auto v = UIView::make(CGRectMake(0, 0, 10, 10));
    bool finished = false;
    UIView::animateWithDuration(0, [&] { v->setAlpha(0.25); }, [&](bool) { finished = true; });
    // With duration 0 the presentation value is the model value at once; the completion waits on
    // the main queue until it drains.
    EXPECT_FLOAT_EQ(v->layer()->presentationOpacity(), 0.25f);
    EXPECT_FALSE(finished); // never inside the caller's call
    NSRunLoop::mainRunLoop().drainMainQueue();
    EXPECT_TRUE(finished);
}

TEST_F(AnimationTests, ChangeOutsideABlockCancelsTheRunningAnimation)
{
    auto v = UIView::make(CGRectMake(0, 0, 10, 10));
    UIView::animateWithDuration(1, [&] { v->setAlpha(0); });
    advance(0.25);
    v->setAlpha(0.7f);
    // A setter outside an animation block drops the running animation, so what is shown is the new
    // model value at once.
    EXPECT_NEAR(v->layer()->presentationOpacity(), 0.7, 1e-6);
    // A second animation starts from what is on screen.
    UIView::animateWithDuration(1, [&] { v->setAlpha(0.5); });
    advance(0.5);
    // The new animation runs from the 0.7 on screen toward 0.5, so half way through one second it
    // shows 0.6.
    EXPECT_NEAR(v->layer()->presentationOpacity(), 0.6, 1e-3);
}

TEST_F(AnimationTests, DefaultModeTimerWaitsWhileADragHoldsTheTrackingMode)
{
    auto window = makeWindow();
    auto scroll = UIScrollView::make(CGRectMake(0, 0, 375, 667));
    scroll->setContentSize({375, 5000});
    window->addSubview(scroll);
    int defaultTicks = 0, commonTicks = 0;
    auto t1 = NSTimer::scheduledTimerWithTimeInterval(1, true, [&](NSTimer &) { ++defaultTicks; });
    // t1 runs only in the default mode; t2 is added for the common modes, which here include the
    // tracking mode a drag switches to.
    auto t2 = NSTimer::timerWithTimeInterval(1, true, [&](NSTimer &) { ++commonTicks; });
    NSRunLoop::mainRunLoop().addTimer(t2, NSRunLoopCommonModes);

    window->sendTouch(UITouchPhase::began, {100, 500});
    window->sendTouch(UITouchPhase::moved, {100, 400});
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(NSRunLoop::mainRunLoop().currentMode(), UITrackingRunLoopMode);
    // The touch moved 100 points up, and the content offset moved 100 points down the content, one
    // for one.
    EXPECT_EQ(scroll->contentOffset().y, 100);
    advance(3.5);
    EXPECT_EQ(defaultTicks, 0);
    // 3.5 s of virtual time gives the 1-second repeating timer three firings, at 1, 2 and 3 s,
    // while the default-mode timer gets none during tracking.
    EXPECT_EQ(commonTicks, 3);
    window->sendTouch(UITouchPhase::ended, {100, 400});
    EXPECT_EQ(NSRunLoop::mainRunLoop().currentMode(), NSDefaultRunLoopMode);
    advance(1);
    EXPECT_GE(defaultTicks, 1);
    t1->invalidate();
    t2->invalidate();
}

// Records delegate callbacks in order, folding consecutive didScroll calls into one "scroll" entry
// so the number of frames does not matter.
struct ScrollRecorder : UIScrollViewDelegate {
    std::vector<std::string> calls;
    void scrollViewWillBeginDragging(UIScrollView &) override { calls.push_back("willBegin"); }
    void scrollViewDidEndDragging(UIScrollView &, bool decelerate) override
    {
        calls.push_back(decelerate ? "didEnd+decelerate" : "didEnd");
    }
    void scrollViewDidEndDecelerating(UIScrollView &) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidScroll(UIScrollView &) override
    {
        if (calls.empty() || calls.back() != "scroll")
            calls.push_back("scroll");
    }
};

TEST_F(AnimationTests, FlickDeceleratesWithinTheContent)
{
    auto window = makeWindow();
    auto scroll = UIScrollView::make(CGRectMake(0, 0, 375, 667));
    scroll->setContentSize({375, 3000});
    auto rec = std::make_shared<ScrollRecorder>();
    scroll->setDelegate(rec);
    window->addSubview(scroll);
    // The drag ends with speed left over, so the scroll view keeps moving after the release.
    window->dragFrom({100, 600}, {100, 300}, 5, 0.01); // fast upward flick
    EXPECT_TRUE(scroll->isDecelerating());
    advance(10);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_GT(scroll->contentOffset().y, 300);
    // The offset never passes the last screenful: content height 3000 less the 667-point view
    // gives 2333.
    EXPECT_LE(scroll->contentOffset().y, 3000 - 667);
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"willBegin", "scroll", "didEnd+decelerate", "scroll",
                                                     "didEndDecelerating"}));
    // The wheel scrolls at once and stops at the end.
    window->sendWheel({100, 100}, 0, 100000);
    // A wheel delta far beyond the content lands on the same 2333 maximum, with no animation.
    EXPECT_EQ(scroll->contentOffset().y, 3000 - 667);
}

TEST_F(AnimationTests, GravityAndSpinMoveTheItemOnTheClock)
{
    auto window = makeWindow();
    auto card = UIView::make(CGRectMake(100, 100, 100, 100));
    window->addSubview(card);
    auto animator = UIDynamicAnimator::make(window);
    auto gravity = std::make_shared<UIGravityBehavior>(std::vector<UIView::Ptr>{card});
    gravity->setGravityDirection({0, 10});
    animator->addBehavior(gravity);
    auto spin = std::make_shared<UIDynamicItemBehavior>(std::vector<UIView::Ptr>{card});
    spin->addAngularVelocity(-2 * M_PI, card);
    animator->addBehavior(spin);
    EXPECT_DOUBLE_EQ(spin->angularVelocityForItem(card), -2 * M_PI);

    advance(0.1);
    // 10 x 1000 points/s^2 for 0.1 s: about 50 points (explicit Euler steps land a little over).
    EXPECT_NEAR(card->center().y - 150, 50, 5);
    // Gravity acts along y alone, so x stays at the original centre, 100 + 50.
    EXPECT_NEAR(card->center().x, 150, 1e-9);
    const CGAffineTransform t = card->transform();
    // A spin of -2 pi rad/s for 0.1 s gives -0.2 pi, read back from the a and b entries of the
    // view's affine transform.
    EXPECT_NEAR(std::atan2(t.b, t.a), -0.2 * M_PI, 0.02);
    // Once far below the reference view the animator stops by itself.
    advance(3);
    EXPECT_FALSE(animator->isRunning());
}
} // namespace
