/*
 * Animation blocks run inside a Params frame pushed on a global stack, and code running in the
 * block can reach the innermost frame through current() to decide whether to animate a change.
 * Once the block returns, the frame is popped, and its animatedSomething and latestEnd fields are
 * read back. run never writes those two fields, so they can only be filled in through the pointer
 * current() hands out. The completion is then scheduled on the main run loop and never runs inside
 * the caller's call. A global enabled flag, switched by performWithoutAnimation and
 * setAnimationsEnabled, turns current() off entirely.
 */
#include "AnimationContext.h"
#include "UIView.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<AnimationContext::Params> g_stack;
bool g_enabled = true;
} // namespace

namespace AnimationContext {
Params *current()
{
    // Only the innermost frame counts, so a zero-duration block nested in an animated one still
    // makes its changes at once.
    if (!g_enabled || g_stack.empty() || g_stack.back().duration <= 0)
        return nullptr;
    // The pointer stays valid only until the next push or pop, since both can move or drop the
    // vector's storage.
    return &g_stack.back();
}

void push(const Params &params)
{
    g_stack.push_back(params);
}

Params pop()
{
    // Must match an earlier push; run pairs them around the animation block.
    Params p = g_stack.back();
    g_stack.pop_back();
    return p;
}

void setEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool isEnabled()
{
    return g_enabled;
}
} // namespace AnimationContext

namespace {
UIViewAnimationCurve curveFromOptions(unsigned options)
{
    // Bits 16 and 17 of the options pick the curve: for example 0x20000 gives (2 & 3) = 2.
    return UIViewAnimationCurve((options >> 16) & 3);
}

void run(double duration, double delay, UIViewAnimationCurve curve,
         const UIView::AnimationBlock &animations, const UIView::CompletionBlock &completion)
{
    AnimationContext::Params p;
    // Negative durations and delays are clamped to zero, so current() treats them as no animation.
    p.duration = duration > 0 ? duration : 0;
    p.delay = delay > 0 ? delay : 0;
    p.curve = curve;
    AnimationContext::push(p);
    if (animations)
        animations();
    // Popped before the completion is scheduled, so animations the completion starts do not nest
    // inside this frame.
    const AnimationContext::Params done = AnimationContext::pop();
    if (!completion)
        return;
    auto &loop = NSRunLoop::mainRunLoop();
    if (!done.animatedSomething || !AnimationContext::isEnabled()) {
        // Nothing moves: the completion still comes later, never inside the caller's call.
        if (p.duration > 0 || p.delay > 0) {
            // The completion waits as long as the animation would have, for example 0.3 s duration
            // plus 0.1 s delay gives a 0.4 s timer.
            auto timer = NSTimer::timerWithTimeInterval(p.duration + p.delay, false,
                                                        [completion](NSTimer &) { completion(true); });
            loop.addTimer(timer, NSRunLoopCommonModes);
        } else {
            loop.performAtEndOfTurn([completion] { completion(true); });
        }
        return;
    }
    // latestEnd is read as an absolute time on the run loop's clock; if it has already passed, the
    // wait is clamped to 0 and the timer fires on the next timer check.
    const double wait = std::max(0.0, done.latestEnd - loop.now());
    auto timer = NSTimer::timerWithTimeInterval(wait, false, [completion](NSTimer &) { completion(true); });
    loop.addTimer(timer, NSRunLoopCommonModes);
}
} // namespace

void UIView::animateWithDuration(double duration, const AnimationBlock &animations,
                                 const CompletionBlock &completion)
{
    run(duration, 0, UIViewAnimationCurve::easeInOut, animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const AnimationBlock &animations, const CompletionBlock &completion)
{
    run(duration, delay, curveFromOptions(options), animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, CGFloat, CGFloat, unsigned,
                                 const AnimationBlock &animations, const CompletionBlock &completion)
{
    // A spring settles like a strong ease-out; the overshoot is not modelled.
    run(duration, delay, UIViewAnimationCurve::easeOut, animations, completion);
}

void UIView::transitionWithView(const Ptr &view, double duration, unsigned options,
                                const AnimationBlock &animations, const CompletionBlock &completion)
{
    // A cross-dissolve: the view's changes land at once while its opacity dips and returns.
    if (view && duration > 0 && (options & UIViewAnimationOptionTransitionCrossDissolve)) {
        const float target = view->layer()->opacity();
        // Drops to half the current opacity without animation, then animates back to the original
        // value.
        performWithoutAnimation([&] { view->layer()->setOpacity(target * 0.5f); });
        run(duration, 0, curveFromOptions(options), [&] { view->layer()->setOpacity(target); }, nullptr);
    }
    // The caller's own changes land instantly; only the opacity dip animates.
    performWithoutAnimation(animations);
    // An empty block animates nothing, so this only schedules the completion: after the duration
    // when it is above zero (0.3 s gives a 0.3 s timer), otherwise at the end of the turn.
    run(duration, 0, UIViewAnimationCurve::easeInOut, nullptr, completion);
}

void UIView::performWithoutAnimation(const AnimationBlock &block)
{
    // Restores the previous flag rather than forcing true, so a call nested inside a disabled
    // section leaves animations disabled.
    const bool was = AnimationContext::isEnabled();
    AnimationContext::setEnabled(false);
    if (block)
        block();
    AnimationContext::setEnabled(was);
}

bool UIView::areAnimationsEnabled()
{
    return AnimationContext::isEnabled();
}

void UIView::setAnimationsEnabled(bool enabled)
{
    AnimationContext::setEnabled(enabled);
}
