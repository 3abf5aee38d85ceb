/*
 * Runs the app's launch in didFinishLaunchingWithOptions: appearance, backend clients and sign-in,
 * launch counting, ads, version check, audio and notifications, then the social hook. The
 * interstitial lives in toto and is replaced by a freshly requested one after each showing.
 * Showings are triggered by the "Interstitials" notification, and only while the "ads" preference
 * reads "on". The orientation lock and the background-session completion are stored here for the
 * screens to read back.
 */
#include "app/AppDelegate.h"

#include "HelperMethods/AppGlobals.h"
#include "components/ads/MobileAds.h"
#include "components/auth/Auth.h"
#include "components/backend/BackendConfiguration.h"
#include "components/crash/CrashReporter.h"
#include "components/database/Database.h"
#include "components/push/PushRegistration.h"
#include "components/social/SocialLaunchHook.h"
#include "components/update/UpdatePrompter.h"
#include "model/Favourites.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/media/AVAudioSession.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIWindow.h"

#include <limits>

// toto starts as a default interstitial, so it is never null before launch replaces it; the lock
// starts with every orientation allowed.
AppDelegate::AppDelegate()
    : backgroundSessionCompletionHandler(), toto(std::make_shared<AdInterstitial>()),
      nc(&NSNotificationCenter::defaultCenter()), orientationLock(UIInterfaceOrientationMaskAll)
{
}

UIInterfaceOrientationMask AppDelegate::supportedInterfaceOrientationsForWindow(UIApplication &, UIWindow *)
{
    // Every window gets the mask last stored through storeOrientationLock: all orientations until
    // a screen narrows it.
    return orientationLock;
}

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication &application,
                                                const UIApplicationLaunchOptions &launchOptions)
{
    // The delegate's own shared pointer, needed to register it with the notification centre and
    // kept alive inside the Interstitials observer below.
    auto self = sharedAs<AppDelegate>();
    UNUserNotificationCenter::currentNotificationCenter().setDelegate(
        std::static_pointer_cast<UNUserNotificationCenterDelegate>(self));
    application.setStatusBarStyle(UIStatusBarStyleLightContent);
    configureAppearance();
    // Must run before the sign-in on the next lines, since it hands Auth its URLs and key.
    configureBackend();
    const auto &config = BackendConfiguration::shared();
    Auth::auth()->signInWithEmail(config.value("authEmail"), config.value("authPassword"));
    trackLaunch();
    // The ad client gets its application id before the first interstitial is requested.
    MobileAds::sharedInstance().configureWithApplicationID(config.value("adApplicationId"));
    createAndLoadInterstitial();
    application.setApplicationIconBadgeNumber(0);
    startVersionCheck();
    activateAudioSession();
    application.beginReceivingRemoteControlEvents();
    UNUserNotificationCenter::currentNotificationCenter().requestAuthorizationWithOptions(
        UNAuthorizationOptionAlert | UNAuthorizationOptionBadge | UNAuthorizationOptionSound,
        [](bool, const std::optional<NSError> &) {});
    application.registerForRemoteNotifications();
    // Any post of Interstitials, from any sender, may present an ad.
    nc->addObserverForName("Interstitials", nullptr,
                           [self](const NSNotification &notification) { self->showInterstitial(notification); });
    return SocialLaunchHook::shared().applicationDidFinishLaunching(launchOptions);
}

void AppDelegate::configureAppearance()
{
    auto &appearance = UINavigationBar::appearance();
    appearance.titleTextAttributes.foregroundColor = UIColor::whiteColor();
    appearance.titleTextAttributes.font = UIFont::fontWithName("Droid Arabic Kufi", 17);
}

// The database, sign-in and push clients share the bundle's backend configuration; the crash
// reporter starts with them.
void AppDelegate::configureBackend()
{
    const auto &config = BackendConfiguration::shared();
    AuthSettings auth;
    auth.hosted = config.isHosted();
    auth.authURL = config.value("authURL");
    auth.tokenURL = config.value("tokenURL");
    auth.apiKey = config.value("apiKey");
    Auth::auth()->configure(auth);
    Database::configure(config.databaseSettings(), Auth::auth());
    CrashReporter::shared().start();
}

// A missing "ads" string marks a first launch: ads are stored as "off", the count starts at 1, and
// an empty favourites list is written when none exists; it returns before runCount is set or
// anything is printed. On any later launch the stored count grows by one (3 becomes 4), is saved,
// kept in runCount and printed.
void AppDelegate::trackLaunch()
{
    auto &defaults = NSUserDefaults::standardUserDefaults();
    if (!defaults.stringForKey("ads")) {
        defaults.setObject(QStringLiteral("off"), "ads");
        defaults.setInteger(1, "runs");
        // "ads" of another kind also reads as a first launch: favourites already there stay.
        if (!defaults.objectForKey(Favourites::preferenceKey).isValid())
            if (const auto empty = Favourites::encode({}))
                defaults.setObject(*empty, Favourites::preferenceKey);
        return;
    }
    // The count stops at the largest integer rather than overflowing.
    const long long runs = defaults.integerForKey("runs");
    const long long n = runs < std::numeric_limits<long long>::max() ? runs + 1 : runs;
    defaults.setInteger(n, "runs");
    runCount = n;
    Console::print("This is run no. " + QString::number(n));
}

// Each call replaces toto with a new interstitial for the configured unit and requests an ad; the
// message prints only if it is ready at once.
void AppDelegate::createAndLoadInterstitial()
{
    toto = std::make_shared<AdInterstitial>(BackendConfiguration::shared().value("interstitialUnitId"));
    toto->loadRequest(AdRequest::request());
    if (toto->isReady())
        Console::print("interstitial is ready ___");
}

void AppDelegate::showInterstitial(const NSNotification &)
{
    // Any value but exactly "on" skips the ad, including the "off" a first launch stores and no
    // value at all.
    if (NSUserDefaults::standardUserDefaults().stringForKey("ads") != QStringLiteral("on"))
        return;
    // Presented over the top-most controller so it shows above any modal screen; afterwards a new
    // ad is requested for the next notification.
    toto->presentFromRootViewController(topMostViewController());
    Console::print("ad should be loaded now");
    createAndLoadInterstitial();
}

// Walks from the key window's root through each presented controller to the last one; null when
// there is no key window or no root.
std::shared_ptr<UIViewController> AppDelegate::topMostViewController()
{
    auto keyWindow = UIApplication::sharedApplication().keyWindow();
    if (!keyWindow)
        return nullptr;
    auto top = keyWindow->rootViewController();
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

void AppDelegate::startVersionCheck()
{
    auto &prompter = UpdatePrompter::sharedInstance();
    prompter.alertType = UpdatePrompter::AlertType(1);
    prompter.alertTitle = "Update";
    prompter.alertMessage = "New update available";
    prompter.updateButtonTitle = "Update Now";
    prompter.nextTimeButtonTitle = "OK";
    prompter.skipButtonTitle = "Skip";
    prompter.showAlertAfterCurrentVersionHasBeenReleasedForDays = 1;
    // The same check runs again each time the app returns to the foreground.
    prompter.checkVersion(UpdatePrompter::VersionCheckType(0));
}

void AppDelegate::activateAudioSession()
{
    auto &session = AVAudioSession::sharedInstance();
    NSError error;
    // The session is activated only after the playback category is set; either failure is printed
    // and launch goes on.
    if (!session.setCategory(AVAudioSessionCategoryPlayback, &error)) {
        Console::print(error.localizedDescription());
        return;
    }
    if (!session.setActive(true, &error))
        Console::print(error.localizedDescription());
}

void AppDelegate::userNotificationCenterWillPresentNotification(UNUserNotificationCenter &,
                                                                const UNNotification &,
                                                                std::function<void(unsigned)> completionHandler)
{
    // Notifications that arrive while the app is in front still show their alert, play their sound
    // and set the badge.
    completionHandler(UNNotificationPresentationOptionAlert | UNNotificationPresentationOptionSound
                      | UNNotificationPresentationOptionBadge);
}

void AppDelegate::applicationWillResignActive(UIApplication &) {}

void AppDelegate::applicationDidEnterBackground(UIApplication &) {}

void AppDelegate::applicationWillEnterForeground(UIApplication &)
{
    UpdatePrompter::sharedInstance().checkVersion(UpdatePrompter::VersionCheckType(0));
}

void AppDelegate::applicationDidBecomeActive(UIApplication &)
{
    SocialLaunchHook::shared().activateApp();
}

void AppDelegate::applicationWillTerminate(UIApplication &) {}

void AppDelegate::didReceiveRemoteNotification(UIApplication &, const QVariantMap &)
{
    Console::print("received notification");
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication &, const QByteArray &deviceToken)
{
    // The token is registered as a production token in every build.
    PushRegistration::shared().setDeviceToken(deviceToken, PushTokenType::production);
}

void AppDelegate::handleEventsForBackgroundURLSession(UIApplication &, const std::string &,
                                                      std::function<void()> completionHandler)
{
    // Only the latest handler is kept, replacing any earlier one; backgroundSessionCompletion
    // hands it back to the screens.
    backgroundSessionCompletionHandler = std::move(completionHandler);
}

void AppDelegate::resetLaunchStateForTesting()
{
    UIApplication::resetForTesting();
    Database::resetForTesting();
    Auth::resetForTesting();
    CrashReporter::resetForTesting();
    UpdatePrompter::resetForTesting();
    MobileAds::resetForTesting();
    AVAudioSession::resetForTesting();
    UNUserNotificationCenter::resetForTesting();
    SocialLaunchHook::resetForTesting();
    PushRegistration::resetForTesting();
    NSUserDefaults::resetStandardUserDefaults();
    resetAppGlobalsForTesting();
}
