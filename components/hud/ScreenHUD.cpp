/*
 * Gives one screen its own HUDView, shown inside a host view the caller passes. Each show cancels
 * any pending auto-hide timer, sets the content and presents the box in the host. showMessage adds
 * a one-shot timer that calls hide. hide fades the box, and the destructor removes it at once.
 */
#include "components/hud/ScreenHUD.h"

#include "components/hud/HUD.h"
#include "components/hud/HUDView.h"
#include "platform/foundation/RunLoop.h"

ScreenHUD::ScreenHUD() : view_(std::make_shared<HUDView>()) {}

ScreenHUD::~ScreenHUD()
{
    cancelTimer();
    // Removed without a fade, so the box does not stay in the host after its owner is gone.
    view_->fadeOutAndRemove(0);
}

void ScreenHUD::cancelTimer()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void ScreenHUD::showText(const std::shared_ptr<UIView> &host, const QString &text)
{
    cancelTimer();
    view_->setContent(HUDView::Content::text, text);
    view_->presentIn(host);
    visible_ = true;
}

void ScreenHUD::showSpinner(const std::shared_ptr<UIView> &host)
{
    cancelTimer();
    view_->setContent(HUDView::Content::spinner);
    view_->presentIn(host);
    visible_ = true;
}

void ScreenHUD::showMessage(const std::shared_ptr<UIView> &host, const QString &text, double seconds)
{
    // showText cancels an earlier timer, so only the latest message's timer can hide the box.
    showText(host, text);
    // The timer holds the box only weakly: a screen gone meanwhile took its HUD with it.
    std::weak_ptr<HUDView> weak = view_;
    timer_ = NSTimer::timerWithTimeInterval(seconds, false, [this, weak](NSTimer &) {
        if (weak.lock())
            hide();
    });
    NSRunLoop::mainRunLoop().addTimer(timer_, NSRunLoopCommonModes);
}

void ScreenHUD::hide()
{
    cancelTimer();
    // Cleared at once, so text() reports nothing during the fade.
    visible_ = false;
    view_->fadeOutAndRemove(ProgressHUD::fadeSeconds);
}

QString ScreenHUD::text() const
{
    return visible_ ? view_->text() : QString();
}
