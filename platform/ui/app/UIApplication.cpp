/*
 * Keeps application-wide state in one process-lifetime instance: the delegate, status bar
 * settings, badge number, URL opener and opened-URL record, and the lifecycle state. The visible
 * status bar and the allowed orientations are worked out by walking the chain of presented
 * controllers from the key window's root. The lifecycle methods move between Active, Inactive and
 * Background, telling the delegate first and then posting a notification. openURL completions and
 * push registration report back later through the main run loop.
 */
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/app/SchemeHandlers.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UIAlertView.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UIStatusBarView.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIDisplay.h"
#include "platform/ui/core/UIWindow.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QRandomGenerator>

// Posted by post() with the application as sender.
const char *const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char *const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char *const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char *const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char *const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

namespace {
// Returned by reference so sharedApplication can install the instance.
UIApplication *&instance()
{
    static UIApplication *app = nullptr;
    return app;
}

// The controller whose preference the status bar follows: down the containers' chosen children.
UIViewController::Ptr statusBarController(UIViewController::Ptr vc, bool forHidden)
{
    // The depth cap ends the walk if containers point back at each other.
    for (int depth = 0; vc && depth < 32; ++depth) {
        auto child = forHidden ? vc->childViewControllerForStatusBarHidden()
                               : vc->childViewControllerForStatusBarStyle();
        if (!child)
            break;
        vc = child;
    }
    return vc;
}

// This installation's push token: random, made once, kept in the app's library folder.
QByteArray deviceToken()
{
    const QString path = QDir(AppHome::library()).filePath(QStringLiteral("push-token"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray token = file.readAll();
        // A file of any other length is treated as unusable, and a new token replaces it.
        if (token.size() == 32)
            return token;
    }
    QByteArray token(32, '\0');
    for (auto &b : token)
        b = char(QRandomGenerator::system()->bounded(256));
    // Unsaved, the token is only good for this run: say so, the next launch makes another.
    QString why;
    if (!AtomicFile::write(path, token, &why))
        Console::print(QStringLiteral("Push token could not be saved: ") + why);
    return token;
}
} // namespace

UIApplication &UIApplication::sharedApplication()
{
    // Created on first use and never deleted; resetForTesting clears this same instance.
    if (!instance())
        instance() = new UIApplication(); // lives for the process, like the platform's
    return *instance();
}

void UIApplication::resetForTesting()
{
    if (!instance())
        return;
    auto *app = instance();
    app->delegate_.reset();
    app->statusBarStyle_ = UIStatusBarStyleDefault;
    app->statusBarHidden_ = false;
    app->iconBadgeNumber_ = 0;
    app->urlOpener_ = nullptr;
    app->openedURLs_.clear();
    app->receivingRemoteControlEvents_ = false;
    app->registeredForRemote_ = false;
    // Back to Inactive, so a later becomeActive runs its delegate call and notification again.
    app->state_ = UIApplicationStateInactive;
    // Launch-wide looks and records set through the application's launch.
    UINavigationBar::appearance() = {};
    SKStoreReviewController::resetForTesting();
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const
{
    return UIWindow::keyWindow();
}

std::shared_ptr<UIViewController> UIApplication::topViewController() const
{
    auto window = keyWindow();
    auto vc = window ? window->rootViewController() : nullptr;
    for (int depth = 0; vc && depth < 64; ++depth) {
        auto presented = vc->presentedViewController();
        // A controller that reports itself as presented ends the walk, and the cap of 64 bounds
        // it.
        if (!presented || presented == vc)
            break;
        vc = presented;
    }
    return vc;
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool)
{
    // The animation flag is ignored: the new style applies at once.
    statusBarStyle_ = style;
    statusBarAppearanceChanged();
}

UIStatusBarStyle UIApplication::visibleStatusBarStyle() const
{
    // A screen that keeps the default leaves the application's style in force: the launch sets
    // light content for an app of black screens, and a screen's untouched default (dark) must not
    // turn the time and battery black on them. A screen asking for light content always gets it.
    auto vc = statusBarController(topViewController(), false);
    const UIStatusBarStyle preferred = vc ? vc->preferredStatusBarStyle() : UIStatusBarStyleDefault;
    // With the application style set to light content and the top screen left at the default,
    // light content stays; a screen's own non-default preference overrides it.
    return preferred != UIStatusBarStyleDefault ? preferred : statusBarStyle_;
}

bool UIApplication::visibleStatusBarHidden() const
{
    auto vc = statusBarController(topViewController(), true);
    // Unlike the style, the chosen controller's answer wins even when it is false; the application
    // flag applies only when there is no controller.
    return vc ? vc->prefersStatusBarHidden() : statusBarHidden_;
}

void UIApplication::statusBarAppearanceChanged()
{
    // The status bar view is refreshed only when a window with a root exists, but a redraw is
    // requested either way.
    if (auto window = keyWindow(); window && window->rootViewController())
        UIStatusBarView::refresh(*window);
    UIDisplay::setNeedsRedraw();
}

void UIApplication::setApplicationIconBadgeNumber(long number)
{
    // Negative numbers are clamped: -3 stores 0.
    iconBadgeNumber_ = std::max(0L, number);
}

bool UIApplication::canOpenURL(const QUrl &url) const
{
    // Needs only a valid URL and a registered handler; it does not try to launch anything.
    return url.isValid() && SchemeHandlers::handlerForScheme(url.scheme()).has_value();
}

void UIApplication::openURL(const QUrl &url, const QVariantMap &,
                            std::function<void(bool success)> completion)
{
    bool opened = false;
    if (url.isValid()) {
        if (const auto handler = SchemeHandlers::handlerForScheme(url.scheme())) {
            // The test opener replaces launching, but a handler for the scheme is still required.
            if (urlOpener_) {
                opened = urlOpener_(url);
            } else {
                // The fully encoded URL becomes a single argument of the handler's command.
                QStringList command = SchemeHandlers::commandForURL(*handler, url.toString(QUrl::FullyEncoded));
                const QString program = command.takeFirst();
                // Success here only means the process started.
                opened = QProcess::startDetached(program, command);
            }
            if (opened)
                openedURLs_.push_back(url);
        }
    }
    if (completion)
        NSRunLoop::dispatchMain([completion, opened] { completion(opened); });
}

void UIApplication::setURLOpenerForTesting(std::function<bool(const QUrl &)> opener)
{
    urlOpener_ = std::move(opener);
}

void UIApplication::registerForRemoteNotifications()
{
    registeredForRemote_ = true;
    // The delegate is checked when the block runs, and the token is read or created only then.
    NSRunLoop::dispatchMain([this] {
        if (delegate_)
            delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*this, deviceToken());
    });
}

void UIApplication::receiveRemoteNotification(const QVariantMap &userInfo)
{
    if (delegate_)
        delegate_->didReceiveRemoteNotification(*this, userInfo);
}

unsigned UIApplication::supportedInterfaceOrientationsForWindow(UIWindow *window) const
{
    // The delegate's mask, or all but upside down, is intersected with the topmost presented
    // controller's mask, so a screen can only narrow the allowed orientations.
    unsigned mask = delegate_ ? unsigned(delegate_->supportedInterfaceOrientationsForWindow(
                                    const_cast<UIApplication &>(*this), window))
                              : unsigned(UIInterfaceOrientationMaskAllButUpsideDown);
    auto root = window ? window->rootViewController() : nullptr;
    auto top = root;
    for (int depth = 0; top && depth < 64; ++depth) {
        auto presented = top->presentedViewController();
        if (!presented || presented == top)
            break;
        top = presented;
    }
    if (top)
        mask &= top->supportedInterfaceOrientations();
    return mask;
}

void UIApplication::post(const char *name)
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, this);
}

void UIApplication::resignActive()
{
    // Only an active application resigns, so repeated calls are no-ops.
    if (state_ != UIApplicationStateActive)
        return;
    state_ = UIApplicationStateInactive;
    if (delegate_)
        delegate_->applicationWillResignActive(*this);
    post(UIApplicationWillResignActiveNotification);
}

void UIApplication::enterBackground()
{
    // From Active this first resigns, so the delegate hears will-resign-active before
    // did-enter-background.
    resignActive();
    if (state_ == UIApplicationStateBackground)
        return;
    state_ = UIApplicationStateBackground;
    if (delegate_)
        delegate_->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground()
{
    if (state_ != UIApplicationStateBackground)
        return;
    state_ = UIApplicationStateInactive;
    if (delegate_)
        delegate_->applicationWillEnterForeground(*this);
    post(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::becomeActive()
{
    // From Background this first passes through enterForeground; from Inactive it goes straight to
    // Active.
    enterForeground();
    if (state_ == UIApplicationStateActive)
        return;
    state_ = UIApplicationStateActive;
    if (delegate_)
        delegate_->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::terminate()
{
    // State is left unchanged, and repeated calls notify again.
    if (delegate_)
        delegate_->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
}
