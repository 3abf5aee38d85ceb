#pragma once

#include "MirrorWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/UIAlertView.h"

#include <memory>

class NSTimer;
class ScreenMirroringService;
class UIScreen;

class ScreenMirroringServiceDelegate {
public:
    virtual ~ScreenMirroringServiceDelegate() = default;
    virtual void mirroringServiceConnected(ScreenMirroringService &) {}
    virtual void mirroringServiceDisconnected(ScreenMirroringService &) {}
    // Mirroring is not on yet: the alert asks the user to turn it on.
    virtual void mirroringServicePairingRequired(ScreenMirroringService &, const std::shared_ptr<UIAlertView> &) {}
};

// Mirroring to a second display of this computer. Connecting with an external screen attached
// opens the mirror on it at once; otherwise the service waits for one (checking every second and
// on the screen-connected notification) behind an alert that asks the user to start mirroring,
// whose "OK" gives up. The delegate hears on the main queue.
class ScreenMirroringService final : public UIAlertViewDelegate,
                                     public std::enable_shared_from_this<ScreenMirroringService> {
public:
    static constexpr double screenCheckInterval = 1.0;

    ~ScreenMirroringService() override;

    void setDelegate(std::weak_ptr<ScreenMirroringServiceDelegate> d) { delegate_ = std::move(d); }
    void connect();
    void disconnect();
    bool isConnecting() const { return connecting_; }
    bool isConnected() const { return connected_; }
    const std::shared_ptr<UIAlertView> &alert() const { return alert_; }
    const std::unique_ptr<MirrorWindow> &window() const { return window_; }

    void didDismissWithButtonIndex(UIAlertView &alert, long index) override;

private:
    void openWindow(UIScreen *screen);
    void checkScreenCount();
    void becomeConnected();
    void observeDisconnect();
    void reportConnectedLater();
    void stopObserving();

    std::weak_ptr<ScreenMirroringServiceDelegate> delegate_;
    std::unique_ptr<MirrorWindow> window_;
    std::shared_ptr<UIAlertView> alert_;
    std::shared_ptr<NSTimer> screenCheck_;
    NSObserverToken connectObserver_;
    NSObserverToken disconnectObserver_;
    bool connecting_ = false;
    bool connected_ = false;
};
