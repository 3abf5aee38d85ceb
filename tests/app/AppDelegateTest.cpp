/*
 * Tests the app delegate's launch and lifecycle behaviour through the platform layer's test hooks.
 * SetUp resets the launch state, writes a local version file naming "1.0.0", stores that file's
 * URL in user defaults, and installs an update presenter that records alerts instead of showing
 * them. launch() stands in for a fresh process: it resets the standard defaults and the app
 * globals, installs a new delegate, runs didFinishLaunchingWithOptions and advances by zero. Tests
 * then read the persisted property-list store, console lines and shared singletons to check the
 * results.
 */
#include "AppTestCase.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/AppUtility.h"
#include "app/AppDelegate.h"
#include "components/ads/MobileAds.h"
#include "components/auth/Auth.h"
#include "components/crash/CrashReporter.h"
#include "components/database/Database.h"
#include "components/push/PushRegistration.h"
#include "components/social/SocialLaunchHook.h"
#include "components/update/UpdatePrompter.h"
#include "model/Favourites.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/media/AVAudioSession.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {
void resetAppState()
{
    // Called in SetUp, in TearDown and between launches inside a test, so one launch's state does
    // not carry into the next.
    AppDelegate::resetLaunchStateForTesting();
}
} // namespace

class AppDelegateTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        resetAppState();
        // A version source the tests control: the bundled one names this very version.
        latest = home() + "/latest.json";
        writeLatest("1.0.0", "2020-01-01T00:00:00Z");
        // Pointing this key at the local file lets writeLatest decide whether a launch offers an
        // update, as LifeCycleCallbacks shows by writing "2.0.0".
        NSUserDefaults::standardUserDefaults().setObject(QUrl::fromLocalFile(latest).toString(),
                                                         "Mirvo.latestVersionURL");
        // The second argument of the presenter is ignored; only the alert is recorded.
        UpdatePrompter::sharedInstance().setPresenterForTesting(
            [this](const UpdatePrompter::Alert &alert, auto) { alerts.push_back(alert); });
    }
    void TearDown() override
    {
        // Observers registered during a launch would otherwise stay registered and react to posts
        // in later tests.
        NSNotificationCenter::defaultCenter().removeAllObservers();
        resetAppState();
        AppTestCase::TearDown();
    }
    void writeLatest(const char *version, const char *released)
    {
        QFile f(latest);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Produces e.g. {"version": "1.0.0", "releaseDate": "2020-01-01T00:00:00Z"}; opening
        // WriteOnly truncates, so each call replaces the previous content.
        f.write(QString(R"({"version": "%1", "releaseDate": "%2"})").arg(version, released).toUtf8());
    }
    // One launch of the app: a new process would start with nothing in memory.
    std::shared_ptr<AppDelegate> launch()
    {
        NSUserDefaults::resetStandardUserDefaults();
        resetAppGlobalsForTesting();
        auto delegate = std::make_shared<AppDelegate>();
        UIApplication::sharedApplication().setDelegate(delegate);
        // EXPECT is used because ASSERT_* cannot return from a function whose result is not void.
        EXPECT_TRUE(delegate->didFinishLaunchingWithOptions(UIApplication::sharedApplication(), {}));
        // The zero advance happens before returning, so a test already sees work that follows the
        // launch, e.g. the single update alert in LifeCycleCallbacks.
        advance(0);
        return delegate;
    }
    static QVariantMap storedPreferences()
    {
        // Reads the saved file rather than the in-memory defaults, so the result shows what was
        // actually persisted; a missing or unreadable file gives an empty map.
        QFile f(NSUserDefaults::storePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        auto root = PropertyList::fromBinaryData(f.readAll());
        return root ? root->toMap() : QVariantMap();
    }
    static bool printedRunLine()
    {
        // Matches any run number, so it detects whether a run line was printed at all.
        for (const QString &line : Console::lines())
            if (line.startsWith("This is run no. "))
                return true;
        return false;
    }

    QString latest;
    std::vector<UpdatePrompter::Alert> alerts;
};

TEST_F(AppDelegateTest, FirstLaunchStoresFirstRunPreferencesAndTheSecondCountsRuns)
{
    launch();
    QVariantMap prefs = storedPreferences();
    EXPECT_EQ(prefs.value("ads"), QVariant(QString("off")));
    // The first launch stores runs as 1 but leaves runCount at 0 and prints no run line; only
    // later launches count and print.
    EXPECT_EQ(prefs.value("runs").toLongLong(), 1);
    // fav is stored as bytes holding an encoded property list, which must decode to an empty list.
    ASSERT_EQ(prefs.value("fav").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(PropertyList::fromBinaryData(prefs.value("fav").toByteArray())->toList(), QVariantList{});
    EXPECT_EQ(runCount, 0);
    EXPECT_FALSE(printedRunLine());

    // The second launch must leave these exact bytes unchanged while raising runs to 2.
    const QByteArray favBefore = prefs.value("fav").toByteArray();
    Console::clear();
    launch();
    prefs = storedPreferences();
    EXPECT_EQ(prefs.value("runs").toLongLong(), 2);
    EXPECT_EQ(runCount, 2);
    EXPECT_TRUE(Console::lines().contains("This is run no. 2"));
    EXPECT_EQ(prefs.value("ads"), QVariant(QString("off")));
    EXPECT_EQ(prefs.value("fav").toByteArray(), favBefore);

    launch();
    EXPECT_TRUE(Console::lines().contains("This is run no. 3"));
}

TEST_F(AppDelegateTest, TheRunCounterStopsAtTheLargestIntegerInsteadOfOverflowing)
{
    constexpr long long max = std::numeric_limits<long long>::max();
    // Each pair is a stored runs value and the count expected after one launch: 41 becomes 42,
    // max-1 becomes max, max stays max, 1e300 is held at max, and NaN or text counts from zero,
    // giving 1.
    const std::pair<QVariant, long long> cases[] = {
        {QVariant(qint64(41)), 42},   {QVariant(qint64(max - 1)), max}, {QVariant(qint64(max)), max},
        {QVariant(1e300), max},       {QVariant(std::nan("")), 1},       {QVariant(QString("x")), 1},
    };
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(stored.toString().toStdString());
        // ads is set to text before each launch so the launch counts as a later launch and the run
        // counter is read.
        NSUserDefaults::standardUserDefaults().setObject(QString("off"), "ads");
        NSUserDefaults::standardUserDefaults().setObject(stored, "runs");
        Console::clear();
        launch();
        EXPECT_TRUE(Console::lines().contains("This is run no. " + QString::number(expected)));
        EXPECT_EQ(storedPreferences().value("runs").toLongLong(), expected);
        EXPECT_EQ(runCount, expected);
        // Same cleanup as TearDown, so each case starts without observers or launch state from the
        // previous one.
        NSNotificationCenter::defaultCenter().removeAllObservers();
        resetAppState();
    }
}

TEST_F(AppDelegateTest, AFirstLaunchNeverReplacesFavouritesAlreadyStored)
{
    MovieList reader;
    auto movie = std::make_shared<MovieModel>();
    movie->title = "Kept";
    movie->model = "movie";
    // A favourite is stored before any launch; each first-launch variant below must keep it.
    ASSERT_TRUE(Favourites::add(reader, movie));
    // "ads" holds no text, so the launch reads as a first launch.
    const QVariant otherKinds[] = {QVariant(true), QVariant(QByteArray("on")), QVariant(QVariantList{})};
    for (const QVariant &ads : otherKinds) {
        SCOPED_TRACE(ads.typeName());
        NSUserDefaults::standardUserDefaults().setObject(ads, "ads");
        launch();
        // A first launch rewrites ads as the text "off" whatever kind of value it held.
        EXPECT_EQ(storedPreferences().value("ads"), QVariant(QString("off")));
        MovieList after;
        ASSERT_TRUE(Favourites::read(after));
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0]->title, "Kept");
        NSNotificationCenter::defaultCenter().removeAllObservers();
        resetAppState();
    }
}

TEST_F(AppDelegateTest, LaterLaunchWithoutRunsCountsFromZero)
{
    // Text in ads with no runs value makes a later launch that counts from zero to 1, prints
    // exactly one run line and leaves fav unset.
    NSUserDefaults::standardUserDefaults().setObject(QString("on"), "ads");
    launch();
    EXPECT_EQ(runCount, 1);
    EXPECT_EQ(Console::lines().filter("This is run no. "), QStringList{"This is run no. 1"});
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().dataForKey("fav")) << "fav is left as it was";
}

TEST_F(AppDelegateTest, LaunchSetsUpEveryClient)
{
    auto delegate = launch();
    auto &app = UIApplication::sharedApplication();
    EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyleLightContent);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(app.isReceivingRemoteControlEvents());
    EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
    const auto &title = UINavigationBar::appearance().titleTextAttributes;
    ASSERT_TRUE(title.font);
    EXPECT_EQ(title.font->pointSize(), 17);
    EXPECT_EQ(UNUserNotificationCenter::currentNotificationCenter().delegate().get(),
              static_cast<UNUserNotificationCenterDelegate *>(delegate.get()));
    EXPECT_EQ(UNUserNotificationCenter::currentNotificationCenter().authorizedOptions(), 7u);
    EXPECT_EQ(AVAudioSession::sharedInstance().category(), AVAudioSessionCategoryPlayback);
    EXPECT_TRUE(AVAudioSession::sharedInstance().isActive());
    EXPECT_TRUE(MobileAds::sharedInstance().isConfigured());
    EXPECT_TRUE(CrashReporter::shared().isStarted());
    EXPECT_TRUE(SocialLaunchHook::shared().launched());
    ASSERT_TRUE(Auth::auth()->currentUser()) << "the embedded backend signs in a local user";
    EXPECT_EQ(Database::database()->settings().backend, DatabaseSettings::Backend::embedded);
    EXPECT_FALSE(delegate->toto->adUnitID().isEmpty()) << "the first interstitial is made with the unit id";
    EXPECT_FALSE(delegate->toto->isReady()) << "no ad server: nothing to show";
    EXPECT_EQ(delegate->orientationLock, UIInterfaceOrientationMaskAll);
    // Pins the mask value that OrientationLockAndBackgroundCompletionReachTheDelegate compares
    // against.
    EXPECT_EQ(UIInterfaceOrientationMaskAll, 30u);
}

TEST_F(AppDelegateTest, AudioFailuresArePrintedAndTheLaunchGoesOn)
{
    // Both failures are queued, yet only the category message appears: activation is not
    // attempted, and the launch still registers for remote notifications.
    AVAudioSession::sharedInstance().failNextCategoryForTesting(NSError("Audio", 1, "no category"));
    AVAudioSession::sharedInstance().failNextActivationForTesting(NSError("Audio", 2, "no activation"));
    launch();
    EXPECT_TRUE(Console::lines().contains("no category"));
    EXPECT_FALSE(Console::lines().contains("no activation")) << "activation is not tried";
    EXPECT_FALSE(AVAudioSession::sharedInstance().isActive());
    EXPECT_TRUE(UIApplication::sharedApplication().isRegisteredForRemoteNotifications());

    resetAppState();
    Console::clear();
    // The second launch queues only an activation failure, and its message must be printed.
    AVAudioSession::sharedInstance().failNextActivationForTesting(NSError("Audio", 2, "no activation"));
    launch();
    EXPECT_TRUE(Console::lines().contains("no activation"));
}

TEST_F(AppDelegateTest, InterstitialsShowOnlyWhileAdsAreOn)
{
    auto delegate = launch();
    auto window = UIWindow::make();
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto presented = std::make_shared<UIViewController>();
    root->presentViewController(presented, false);
    advance(1);
    // topMostViewController follows presentations from the key window's root to the controller
    // presented on it.
    EXPECT_EQ(delegate->topMostViewController(), presented);

    // Only the exact text "on" enables interstitials: "off", "On" and "yes" leave the interstitial
    // object unchanged and print nothing.
    for (const char *value : {"off", "On", "yes"}) {
        NSUserDefaults::standardUserDefaults().setObject(QString(value), "ads");
        auto before = delegate->toto;
        Console::clear();
        NSNotificationCenter::defaultCenter().postNotificationName("Interstitials", root.get());
        EXPECT_EQ(delegate->toto, before) << value;
        EXPECT_TRUE(Console::lines().isEmpty()) << value;
    }

    NSUserDefaults::standardUserDefaults().setObject(QString("on"), "ads");
    Console::clear();
    auto first = delegate->toto;
    // Posts with and without an object both count; each one replaces the interstitial and prints
    // the not-loaded line because no ad is ready.
    NSNotificationCenter::defaultCenter().postNotificationName("Interstitials", root.get());
    auto second = delegate->toto;
    NSNotificationCenter::defaultCenter().postNotificationName("Interstitials", nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(delegate->toto, second) << "each post prepares a new interstitial";
    EXPECT_EQ(Console::lines(), (QStringList{"ad should be loaded now", "ad should be loaded now"}));
    EXPECT_EQ(presented->presentedViewController(), nullptr) << "an ad that is not ready shows nothing";
}

TEST_F(AppDelegateTest, TopMostControllerWithoutAKeyWindowIsNone)
{
    auto delegate = launch();
    // Without a key window there is no top controller, yet a post still prepares an ad and prints
    // its line.
    EXPECT_EQ(delegate->topMostViewController(), nullptr);
    NSUserDefaults::standardUserDefaults().setObject(QString("on"), "ads");
    NSNotificationCenter::defaultCenter().postNotificationName("Interstitials", nullptr);
    EXPECT_TRUE(Console::lines().contains("ad should be loaded now"));
}

TEST_F(AppDelegateTest, OrientationLockAndBackgroundCompletionReachTheDelegate)
{
    AppUtility::lockOrientation(UIInterfaceOrientationMaskPortrait); // no delegate yet: nothing
    auto delegate = launch();
    auto &app = UIApplication::sharedApplication();
    AppUtility::lockOrientation(UIInterfaceOrientationMaskPortrait);
    // After launch, the delegate reports whichever mask AppUtility locked last.
    EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(app, nullptr), 2u);
    AppUtility::lockOrientation(UIInterfaceOrientationMaskAll);
    EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(app, nullptr), 30u);

    EXPECT_FALSE(AppUtility::backgroundSessionCompletionHandler());
    int called = 0;
    // Handlers are stored, not run; the test calls the stored one itself, and only 10 is added.
    delegate->handleEventsForBackgroundURLSession(app, "one", [&] { called += 1; });
    delegate->handleEventsForBackgroundURLSession(app, "two", [&] { called += 10; });
    AppUtility::backgroundSessionCompletionHandler()();
    EXPECT_EQ(called, 10) << "the second completion replaces the first";
}

TEST_F(AppDelegateTest, LifeCycleCallbacks)
{
    // A newer version than "1.0.0" in the file makes the launch show exactly one update alert with
    // these texts.
    writeLatest("2.0.0", "2020-01-01T00:00:00Z");
    auto delegate = launch();
    auto &app = UIApplication::sharedApplication();
    EXPECT_EQ(alerts.size(), 1u) << "the launch checks the version";
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0].title, "Update");
    EXPECT_EQ(alerts[0].message, "New update available");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Update Now", "OK"}));

    Console::clear();
    // Resigning, entering the background and terminating add no alert and print nothing, even
    // after advancing.
    delegate->applicationWillResignActive(app);
    delegate->applicationDidEnterBackground(app);
    delegate->applicationWillTerminate(app);
    advance(1);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(Console::lines().isEmpty());

    // Each return to the foreground followed by advance(0) adds one alert: 1 plus 2 gives 3.
    delegate->applicationWillEnterForeground(app);
    advance(0);
    delegate->applicationWillEnterForeground(app);
    advance(0);
    EXPECT_EQ(alerts.size(), 3u) << "every return to the foreground checks again";

    delegate->applicationDidBecomeActive(app);
    EXPECT_EQ(SocialLaunchHook::shared().activationCount(), 1);

    delegate->didReceiveRemoteNotification(app, {{"aps", QVariantMap{}}});
    EXPECT_EQ(Console::lines(), QStringList{"received notification"});

    // The first device token creates a registration token, saved in the store file; a second token
    // updates the device token but keeps that registration token.
    delegate->didRegisterForRemoteNotificationsWithDeviceToken(app, QByteArray::fromHex("beef"));
    EXPECT_EQ(PushRegistration::shared().deviceToken(), QByteArray::fromHex("beef"));
    EXPECT_EQ(PushRegistration::shared().deviceTokenType(), PushTokenType::production);
    QFile kept(PushRegistration::storePath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QString registration = QJsonDocument::fromJson(kept.readAll())["registrationToken"].toString();
    EXPECT_FALSE(registration.isEmpty()) << "registering the device makes the installation's token";
    delegate->didRegisterForRemoteNotificationsWithDeviceToken(app, QByteArray::fromHex("cafe"));
    EXPECT_EQ(PushRegistration::shared().registrationToken(), registration) << "made once, kept";

    UNUserNotificationCenter::currentNotificationCenter().deliver({"n1", "Title", "Body", {}});
    ASSERT_EQ(UNUserNotificationCenter::currentNotificationCenter().deliveredNotifications().size(), 1u);
    EXPECT_EQ(UNUserNotificationCenter::currentNotificationCenter().deliveredNotifications()[0].presentationOptions, 7u)
        << "alert, sound and badge in the foreground";
}

TEST_F(AppDelegateTest, TheApplicationEntryMakesTheDelegateByClassNameAndLaunchesIt)
{
    // Registering the app classes lets the registry make the delegate by its class name, which
    // UIApplicationLaunch is then expected to use.
    registerAppClasses();
    EXPECT_TRUE(std::dynamic_pointer_cast<AppDelegate>(NSClassRegistry::make("AppDelegate", "UIResponder")));
    EXPECT_TRUE(UIApplicationLaunch("AppDelegate"));
    EXPECT_TRUE(std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication().delegate()));
    // UIApplicationLaunch runs a real first launch, so runs reads 1 from the persisted store.
    EXPECT_EQ(storedPreferences().value("runs").toLongLong(), 1);

    resetAppState();
    // The second launch uses a presenter that drops alerts; the stored store carries runs over, so
    // this launch counts 2 and prints the run line.
    UpdatePrompter::sharedInstance().setPresenterForTesting([](const auto &, auto) {});
    EXPECT_TRUE(UIApplicationLaunch("AppDelegate"));
    EXPECT_EQ(storedPreferences().value("runs").toLongLong(), 2);
    EXPECT_TRUE(Console::lines().contains("This is run no. 2"));
}
