#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/ui/app/UIApplicationDelegate.h"
#include "platform/ui/app/UIInterfaceTypes.h"

#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIViewController;
class UIWindow;

// Application life-cycle notifications, posted on the default centre with the application as
// object, after the matching delegate call.
extern const char *const UIApplicationWillResignActiveNotification;
extern const char *const UIApplicationDidEnterBackgroundNotification;
extern const char *const UIApplicationWillEnterForegroundNotification;
extern const char *const UIApplicationDidBecomeActiveNotification;
extern const char *const UIApplicationWillTerminateNotification;

// The one application object. Made by UIApplicationMain (or by the first call to
// sharedApplication()); lives for the process.
class UIApplication final {
public:
    static UIApplication &sharedApplication();

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

    // The key window (UIWindow::makeKeyAndVisible) receives keys and shows the app's controllers.
    std::shared_ptr<UIWindow> keyWindow() const;

    // The controller on top of the key window: the root, through its presented controllers.
    std::shared_ptr<UIViewController> topViewController() const;

    // The application-wide status-bar style as last set (the older, application-level setting).
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    // What the status bar shows: the top controller (through its child controllers for status-bar
    // appearance) decides whether it is hidden, and its style when it asks for one other than the
    // default; a controller keeping the default, or none, shows the application-level style.
    UIStatusBarStyle visibleStatusBarStyle() const;
    bool visibleStatusBarHidden() const;
    // Controllers call this when what they prefer may have changed; the window repaints the bar.
    void statusBarAppearanceChanged();

    long applicationIconBadgeNumber() const { return iconBadgeNumber_; }
    void setApplicationIconBadgeNumber(long number);

    // True only when the desktop has a handler registered for the URL's scheme (freedesktop's
    // "x-scheme-handler/<scheme>", see SchemeHandlers.h): without a "whatsapp:" handler a share
    // address cannot be opened, and without a browser neither can "https:".
    bool canOpenURL(const QUrl &url) const;
    bool canOpenURL(const NSURL &url) const { return canOpenURL(url.qUrl()); }
    // Starts the scheme's handler with the URL (no shell) when canOpenURL holds; the completion,
    // on a later turn, says whether it was started.
    void openURL(const QUrl &url, const QVariantMap &options = {},
                 std::function<void(bool success)> completion = {});
    void openURL(const NSURL &url, const QVariantMap &options = {},
                 std::function<void(bool success)> completion = {})
    {
        openURL(url.qUrl(), options, std::move(completion));
    }
    // Tests replace the start of the handler; the opener answers whether it started. Whether a
    // handler is registered is still the desktop's answer.
    void setURLOpenerForTesting(std::function<bool(const QUrl &)> opener);
    const std::vector<QUrl> &openedURLs() const { return openedURLs_; }

    void beginReceivingRemoteControlEvents() { receivingRemoteControlEvents_ = true; }
    void endReceivingRemoteControlEvents() { receivingRemoteControlEvents_ = false; }
    bool isReceivingRemoteControlEvents() const { return receivingRemoteControlEvents_; }

    // Hands the delegate this installation's device token on a later turn of the main loop.
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return registeredForRemote_; }
    // Delivers a remote notification to the delegate (push component, tests).
    void receiveRemoteNotification(const QVariantMap &userInfo);

    // Orientation: what the window host's rotate shortcut may turn to. The delegate's mask for the
    // window, intersected with the top controller's supported orientations.
    unsigned supportedInterfaceOrientationsForWindow(UIWindow *window) const;

    // Life cycle. The window host drives these from window activation; each step calls the
    // delegate and posts its notification in the platform's order.
    UIApplicationState applicationState() const { return state_; }
    void resignActive();       // active -> inactive
    void enterBackground();    // inactive -> background
    void enterForeground();    // background -> inactive
    void becomeActive();       // inactive -> active
    void terminate();

    // Test isolation: forgets the delegate and every setting, the navigation bars' appearance
    // and the review requests.
    static void resetForTesting();

private:
    UIApplication() = default;
    void post(const char *name);

    std::shared_ptr<UIApplicationDelegate> delegate_;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    bool statusBarHidden_ = false;
    long iconBadgeNumber_ = 0;
    std::function<bool(const QUrl &)> urlOpener_;
    std::vector<QUrl> openedURLs_;
    bool receivingRemoteControlEvents_ = false;
    bool registeredForRemote_ = false;
    UIApplicationState state_ = UIApplicationStateInactive;
};

// Makes the application and the delegate (by class name, through the class registry), loads the
// main storyboard's initial controller into a key window, calls didFinishLaunchingWithOptions,
// shows the window and runs the event loop until the app quits. principalClassName must be null
// or "UIApplication". Makes the QGuiApplication when there is none yet.
int UIApplicationMain(int argc, char **argv, const char *principalClassName,
                      const char *delegateClassName);

// Everything UIApplicationMain does but run the loop: returns the launch method's answer.
// storyboardName is the main storyboard ("Main": resources/Main.storyboard.json).
bool UIApplicationLaunch(const char *delegateClassName,
                         const UIApplicationLaunchOptions &launchOptions = {},
                         const std::string &storyboardName = "Main");
