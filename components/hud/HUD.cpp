/*
 * Runs two global HUDs, each one function-static HUDState that makes its box on first use. present
 * sets the content and puts the box on the key window; with no key window yet, it tries once more
 * at the end of the run-loop turn. takeDown clears visible and fades the box. For ProgressHUD,
 * successTimer holds the one auto-hide timer of showSuccess and showError, and any later show,
 * hide or brief show cancels it first.
 */
#include "components/hud/HUD.h"

#include "components/hud/HUDView.h"
#include "platform/foundation/RunLoop.h"

#include <memory>

namespace {
// Each HUD is one box, made on first use and kept for the run.
struct HUDState {
    std::shared_ptr<HUDView> view;
    bool visible = false;

    HUDView &box()
    {
        // The box is only dropped by resetState.
        if (!view)
            view = std::make_shared<HUDView>();
        return *view;
    }
};

HUDState &message()
{
    static HUDState s;
    return s;
}

HUDState &progress()
{
    static HUDState s;
    return s;
}

std::shared_ptr<NSTimer> &successTimer()
{
    static std::shared_ptr<NSTimer> t;
    return t;
}

void cancelSuccessTimer()
{
    if (auto &t = successTimer()) {
        t->invalidate();
        t.reset();
    }
}

void present(HUDState &state, HUDView::Content content, const QString &text = {})
{
    state.box().setContent(content, text);
    // Set before presenting, so the deferred retry sees that the box is still wanted.
    state.visible = true;
    // Asked before the app has a key window (early in the launch): shown once the turn ends, if
    // still wanted then.
    if (!state.view->presentInKeyWindow()) {
        std::weak_ptr<HUDView> weak = state.view;
        NSRunLoop::mainRunLoop().performAtEndOfTurn([&state, weak] {
            // The weak pointer skips a box dropped by resetState meanwhile, and window() skips one
            // a later show has already placed.
            if (auto v = weak.lock(); v && state.visible && !v->window())
                v->presentInKeyWindow();
        });
    }
}

void takeDown(HUDState &state, double fade)
{
    // Cleared at once, so isVisible and text report nothing while the fade runs.
    state.visible = false;
    if (state.view)
        state.view->fadeOutAndRemove(fade);
}

void resetState(HUDState &state)
{
    if (state.view)
        state.view->fadeOutAndRemove(0);
    state.view.reset();
    state.visible = false;
}
} // namespace

void MessageHUD::show(const QString &text)
{
    present(message(), HUDView::Content::text, text);
}

void MessageHUD::dismiss()
{
    takeDown(message(), ProgressHUD::fadeSeconds);
}

bool MessageHUD::isVisible()
{
    return message().visible;
}

QString MessageHUD::text()
{
    return message().visible ? message().view->text() : QString();
}

void MessageHUD::resetForTesting()
{
    resetState(message());
}

void ProgressHUD::show()
{
    // Otherwise an auto-hide pending from showSuccess or showError would take the spinner down.
    cancelSuccessTimer();
    present(progress(), HUDView::Content::spinner);
}

void ProgressHUD::hide()
{
    cancelSuccessTimer();
    takeDown(progress(), fadeSeconds);
}

namespace {
// Shows the content, then fades it out after the given time unless something else is shown first.
void showBriefly(HUDView::Content content, const QString &text, double seconds)
{
    cancelSuccessTimer();
    present(progress(), content, text);
    auto timer = NSTimer::timerWithTimeInterval(seconds, false, [](NSTimer &) {
        // The one-shot timer empties its own slot, so a later cancelSuccessTimer finds nothing to
        // invalidate.
        successTimer().reset();
        takeDown(progress(), ProgressHUD::fadeSeconds);
    });
    successTimer() = timer;
    NSRunLoop::mainRunLoop().addTimer(timer, NSRunLoopCommonModes);
}
} // namespace

void ProgressHUD::showSuccess()
{
    showBriefly(HUDView::Content::success, {}, successDisplaySeconds);
}

void ProgressHUD::showError(const QString &text)
{
    showBriefly(HUDView::Content::text, text, errorDisplaySeconds);
}

bool ProgressHUD::isVisible()
{
    return progress().visible;
}

void ProgressHUD::resetForTesting()
{
    cancelSuccessTimer();
    resetState(progress());
}
