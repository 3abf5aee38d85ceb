/*
 * Drives the mirroring connection as two flags, connecting and connected, which are never both
 * true. connect either finishes at once on an existing second screen, or starts waiting with a
 * repeating timer, a screen-connected observer and an alert. checkScreenCount and becomeConnected
 * end the wait, while disconnect tears down the timer, observers, window and alert. Delegate calls
 * are dispatched to the main run loop and re-check the state when they run. Paths that may lead
 * the delegate to release the service first hold a strong reference to it.
 */
#include "ScreenMirroringService.h"

#include "CastLocalization.h"
#include "MirrorWindow.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/UIScreen.h"

ScreenMirroringService::~ScreenMirroringService()
{
    stopObserving();
    if (screenCheck_)
        screenCheck_->invalidate();
    if (alert_)
        alert_->setDelegate({});
}

void ScreenMirroringService::openWindow(UIScreen *screen)
{
    window_ = std::make_unique<MirrorWindow>(screen);
}

void ScreenMirroringService::connect()
{
    if (connecting_ || connected_)
        return;
    const auto screens = UIScreen::screens();
    // Index 1 is taken as the external screen, so at least two screens are needed before a window
    // is opened.
    if (screens.size() > 1)
        openWindow(screens[1]);
    // The connection completes at once when the window has a screen; the disconnect observer then
    // stays for the whole connection.
    if (window_ && window_->screen()) {
        connecting_ = false;
        connected_ = true;
        observeDisconnect();
        reportConnectedLater();
        return;
    }
    connecting_ = true;
    connected_ = false;
    std::weak_ptr<ScreenMirroringService> weakSelf = weak_from_this();
    screenCheck_ = NSTimer::scheduledTimerWithTimeInterval(screenCheckInterval, true, [weakSelf](NSTimer &timer) {
        auto self = weakSelf.lock();
        // The timer invalidates itself once the service is gone or no longer waiting.
        if (!self || !self->connecting_)
            return timer.invalidate();
        self->checkScreenCount();
    });
    alert_ = std::make_shared<UIAlertView>(
        CastLocalizedString("MirroringAlertTitle", QStringLiteral("!")),
        CastLocalizedString("MirroringAlertMessage", QString::fromUtf8("اضغط علي زر AirPlay اثناء تشغيل الفيلم")),
        weak_from_this(), std::nullopt, QStringList{CastLocalizedString("MirroringAlertOK", QStringLiteral("OK"))});
    connectObserver_ = NSNotificationCenter::defaultCenter().addObserverForName(
        UIScreenDidConnectNotification, nullptr, [weakSelf](const NSNotification &note) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The notified screen is used only if no window exists yet; checkScreenCount still
            // requires two screens before it connects.
            if (!self->window_)
                self->openWindow(static_cast<UIScreen *>(const_cast<void *>(note.object)));
            self->checkScreenCount();
        });
    observeDisconnect();
    auto alert = alert_;
    // The pairing request arrives on a later run of the main loop. It is skipped if the wait has
    // ended or a newer alert has replaced this one.
    NSRunLoop::dispatchMain([weakSelf, alert] {
        auto self = weakSelf.lock();
        if (self && self->connecting_ && self->alert_ == alert)
            if (auto d = self->delegate_.lock())
                d->mirroringServicePairingRequired(*self, alert);
    });
}

void ScreenMirroringService::checkScreenCount()
{
    if (!connecting_)
        return;
    const auto screens = UIScreen::screens();
    if (screens.size() < 2)
        return;
    // A window whose screen went away is replaced by one on the current second screen.
    if (!window_ || !window_->screen())
        openWindow(screens[1]);
    becomeConnected();
}

void ScreenMirroringService::becomeConnected()
{
    // Keeps the service alive to the end of this call, whatever dismissing the alert or the later
    // report sets off.
    auto keep = shared_from_this();
    connecting_ = false;
    connected_ = true;
    if (screenCheck_)
        screenCheck_->invalidate();
    screenCheck_.reset();
    // Only the connect side is torn down; the disconnect observer is kept, so losing the screen
    // later still disconnects.
    if (connectObserver_)
        NSNotificationCenter::defaultCenter().removeObserver(connectObserver_);
    connectObserver_.reset();
    // Index 1 is past the only button: the dismissal is ours, not the user's "OK".
    if (auto alert = alert_)
        alert->dismissWithClickedButtonIndex(1, true);
    reportConnectedLater();
}

void ScreenMirroringService::reportConnectedLater()
{
    // Told once the call that connected has returned, and only if nothing ended the connection
    // in between.
    std::weak_ptr<ScreenMirroringService> weakSelf = weak_from_this();
    NSRunLoop::dispatchMain([weakSelf] {
        auto self = weakSelf.lock();
        if (self && self->connected_)
            if (auto d = self->delegate_.lock())
                d->mirroringServiceConnected(*self);
    });
}

void ScreenMirroringService::observeDisconnect()
{
    if (disconnectObserver_)
        return;
    std::weak_ptr<ScreenMirroringService> weakSelf = weak_from_this();
    disconnectObserver_ = NSNotificationCenter::defaultCenter().addObserverForName(
        UIScreenDidDisconnectNotification, nullptr, [weakSelf](const NSNotification &note) {
            auto self = weakSelf.lock();
            // Notifications for other screens are ignored; the mirror's screen is compared with
            // the notifying object.
            if (!self || !self->window_ || self->window_->screen() != note.object)
                return;
            // The window drops its screen even when the service is idle, so no frame is rendered
            // for a screen that is gone.
            self->window_->screenWentAway();
            if (self->connecting_ || self->connected_)
                self->disconnect();
        });
}

void ScreenMirroringService::stopObserving()
{
    auto &center = NSNotificationCenter::defaultCenter();
    if (connectObserver_)
        center.removeObserver(connectObserver_);
    if (disconnectObserver_)
        center.removeObserver(disconnectObserver_);
    connectObserver_.reset();
    disconnectObserver_.reset();
}

void ScreenMirroringService::didDismissWithButtonIndex(UIAlertView &alert, long index)
{
    auto keep = shared_from_this();
    alert.setDelegate({});
    if (alert_.get() == &alert)
        alert_.reset();
    // Index 0 is the OK button, and it gives up only while still waiting; the dismissal from
    // becomeConnected uses index 1 and is ignored here.
    if (index == 0 && connecting_)
        disconnect();
}

void ScreenMirroringService::disconnect()
{
    auto keep = shared_from_this();
    // The delegate is told only when a wait or a connection actually ended, so repeated calls
    // report once.
    const bool was = connecting_ || connected_;
    connecting_ = connected_ = false;
    if (screenCheck_)
        screenCheck_->invalidate();
    screenCheck_.reset();
    stopObserving();
    window_.reset();
    // alert_ is cleared before dismissing, so any dismissal callback no longer sees this alert as
    // the current one.
    if (auto alert = std::exchange(alert_, nullptr)) {
        alert->setDelegate({});
        alert->dismissWithClickedButtonIndex(1, true);
    }
    if (was)
        if (auto d = delegate_.lock())
            d->mirroringServiceDisconnected(*this);
}
