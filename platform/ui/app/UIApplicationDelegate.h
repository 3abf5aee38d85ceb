#pragma once

#include "platform/ui/app/UIInterfaceTypes.h"

#include <QByteArray>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>

class UIApplication;
class UIWindow;

// Launch options and remote-notification payloads are property-list dictionaries.
using UIApplicationLaunchOptions = QVariantMap;

// The application delegate: every callback has an empty default, so a delegate overrides only
// what it handles. The application holds its delegate strongly for the life of the process.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // The window the application shows; UIApplicationMain stores the storyboard's window here.
    virtual std::shared_ptr<UIWindow> window() const { return window_; }
    virtual void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }

    virtual bool didFinishLaunchingWithOptions(UIApplication &, const UIApplicationLaunchOptions &)
    {
        return true;
    }
    // Asked whenever the interface may rotate; the answer is intersected with the top
    // controller's own mask.
    virtual UIInterfaceOrientationMask supportedInterfaceOrientationsForWindow(UIApplication &,
                                                                               UIWindow *)
    {
        return UIInterfaceOrientationMaskAllButUpsideDown;
    }
    virtual void applicationWillResignActive(UIApplication &) {}
    virtual void applicationDidEnterBackground(UIApplication &) {}
    virtual void applicationWillEnterForeground(UIApplication &) {}
    virtual void applicationDidBecomeActive(UIApplication &) {}
    virtual void applicationWillTerminate(UIApplication &) {}
    virtual void didReceiveRemoteNotification(UIApplication &, const QVariantMap & /*userInfo*/) {}
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication &,
                                                                  const QByteArray & /*token*/)
    {
    }
    virtual void handleEventsForBackgroundURLSession(UIApplication &,
                                                     const std::string & /*identifier*/,
                                                     std::function<void()> /*completionHandler*/)
    {
    }

private:
    std::shared_ptr<UIWindow> window_;
};
