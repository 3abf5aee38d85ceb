#pragma once

#include "HelperMethods/AppUtility.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UNUserNotificationCenter.h"
#include "platform/ui/app/UIApplicationDelegate.h"
#include "platform/ui/core/UIResponder.h"

#include <functional>
#include <memory>

class AdInterstitial;
class UIViewController;

// The application delegate: owns the state the screens share through it (orientation lock,
// background-session completion, the interstitial ad) and runs the launch sequence.
class AppDelegate final : public UIResponder,
                          public UIApplicationDelegate,
                          public UNUserNotificationCenterDelegate,
                          public OrientationLockHolder,
                          public BackgroundSessionCompletionHolder {
public:
    AppDelegate();

    std::function<void()> backgroundSessionCompletionHandler;
    // window: UIApplicationDelegate::window() / setWindow().
    std::shared_ptr<AdInterstitial> toto;
    NSNotificationCenter *nc;
    UIInterfaceOrientationMask orientationLock;

    UIInterfaceOrientationMask supportedInterfaceOrientationsForWindow(UIApplication &application,
                                                                       UIWindow *window) override;
    bool didFinishLaunchingWithOptions(UIApplication &application,
                                       const UIApplicationLaunchOptions &launchOptions) override;
    void userNotificationCenterWillPresentNotification(
        UNUserNotificationCenter &center, const UNNotification &notification,
        std::function<void(unsigned)> completionHandler) override;
    void applicationWillResignActive(UIApplication &application) override;
    void applicationDidEnterBackground(UIApplication &application) override;
    void applicationWillEnterForeground(UIApplication &application) override;
    void applicationDidBecomeActive(UIApplication &application) override;
    void applicationWillTerminate(UIApplication &application) override;
    void didReceiveRemoteNotification(UIApplication &application, const QVariantMap &userInfo) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication &application,
                                                          const QByteArray &deviceToken) override;
    void handleEventsForBackgroundURLSession(UIApplication &application, const std::string &identifier,
                                             std::function<void()> completionHandler) override;

    void createAndLoadInterstitial();
    void showInterstitial(const NSNotification &notification);
    std::shared_ptr<UIViewController> topMostViewController();
    void configureAppearance();
    void trackLaunch();

    // Tests: every client the launch sets up back to its start (as a new process would find it),
    // the app-wide variables included. Preferences on disk are kept.
    static void resetLaunchStateForTesting();

    // Reached by AppUtility from the screens.
    void storeOrientationLock(UIInterfaceOrientationMask mask) override { orientationLock = mask; }
    std::function<void()> backgroundSessionCompletion() const override
    {
        return backgroundSessionCompletionHandler;
    }

private:
    void configureBackend();
    void startVersionCheck();
    void activateAudioSession();
};

// Registers the app's classes (and those of the layers below) with the storyboard's class
// registry; called once before the application starts.
void registerAppClasses();
