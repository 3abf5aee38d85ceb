/*
 * Checks the application singleton against a recording delegate. The order of lifecycle callbacks
 * and notifications is checked as the state moves between active, background and terminated.
 * Remote-notification registration is checked to hand over one stable device token on a later
 * turn, and UIDevice version comparison is checked against hand-made cases. SetUp installs a fresh
 * delegate after resetting the application, so each test starts with empty logs.
 */
#include "AppTestCase.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/app/UIDevice.h"

namespace {
// Logs each lifecycle and remote-notification callback as a short tag in calls, and each device
// token in tokens.
class LifeDelegate : public UIApplicationDelegate {
public:
    void applicationWillResignActive(UIApplication &) override { calls << "resign"; }
    void applicationDidEnterBackground(UIApplication &) override { calls << "background"; }
    void applicationWillEnterForeground(UIApplication &) override { calls << "foreground"; }
    void applicationDidBecomeActive(UIApplication &) override { calls << "active"; }
    void applicationWillTerminate(UIApplication &) override { calls << "terminate"; }
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication &, const QByteArray &t) override
    {
        tokens << t;
    }
    void didReceiveRemoteNotification(UIApplication &, const QVariantMap &info) override
    {
        // Logs the payload's "aps" entry, so {{"aps", "hello"}} is logged as "remote:hello".
        calls << "remote:" + info.value("aps").toString();
    }
    QStringList calls;
    QList<QByteArray> tokens;
};
} // namespace

class ApplicationTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        UIApplication::resetForTesting();
        // The fixture keeps a shared owner of the delegate, so the test can read its logs after
        // the application has called it.
        delegate = std::make_shared<LifeDelegate>();
        UIApplication::sharedApplication().setDelegate(delegate);
    }
    void TearDown() override
    {
        UIApplication::resetForTesting();
        AppTestCase::TearDown();
    }
    std::shared_ptr<LifeDelegate> delegate;
};

TEST_F(ApplicationTest, LifeCycleRunsInThePlatformsOrderWithNotifications)
{
    auto &app = UIApplication::sharedApplication();
    QStringList posted;
    auto &centre = NSNotificationCenter::defaultCenter();
    for (const char *name : {UIApplicationWillResignActiveNotification,
                             UIApplicationDidEnterBackgroundNotification,
                             UIApplicationWillEnterForegroundNotification,
                             UIApplicationDidBecomeActiveNotification})
        centre.addObserver(this, name, &app, [&posted](const NSNotification &n) {
            posted << QString::fromStdString(n.name);
        });
    app.becomeActive();
    app.enterBackground(); // passes through inactive
    app.enterBackground(); // already there: nothing
    app.becomeActive();    // passes through the foreground
    // The expected log holds six tags. Going from active to background passes through resign, and
    // coming back passes through foreground. The second enterBackground adds nothing, and
    // terminate adds only its own tag.
    app.terminate();
    EXPECT_EQ(delegate->calls, QStringList({"active", "resign", "background", "foreground", "active",
                                            "terminate"}));
    // Five notifications: became active, will resign, entered background, will enter foreground,
    // became active. Termination posts none of the four observed names.
    EXPECT_EQ(posted.size(), 5);
    EXPECT_EQ(posted.front(), "UIApplicationDidBecomeActiveNotification");
    EXPECT_EQ(app.applicationState(), UIApplicationStateActive);
    // The observer's lambda holds the local list by reference, so it must be removed before the
    // list goes out of scope.
    centre.removeObserver(this);
}

TEST_F(ApplicationTest, RemoteRegistrationHandsOverOneStableTokenPerInstallation)
{
    auto &app = UIApplication::sharedApplication();
    app.registerForRemoteNotifications();
    EXPECT_TRUE(delegate->tokens.isEmpty()) << "the token comes on a later turn";
    advance(0);
    app.registerForRemoteNotifications();
    advance(0);
    ASSERT_EQ(delegate->tokens.size(), 2);
    // Both registrations must hand over the same 32-byte token.
    EXPECT_EQ(delegate->tokens[0].size(), 32);
    EXPECT_EQ(delegate->tokens[0], delegate->tokens[1]);
    app.receiveRemoteNotification({{"aps", "hello"}});
    EXPECT_EQ(delegate->calls, QStringList({"remote:hello"}));
    EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
}

TEST_F(ApplicationTest, DeviceAndVersions)
{
    auto &device = UIDevice::currentDevice();
    // The comparison returns a positive, zero or negative sign; zero or more means the system
    // version is at least 10.3.
    EXPECT_GE(UIDeviceCompareVersions(device.systemVersion(), "10.3"), 0);
    EXPECT_EQ(device.identifierForVendor(), device.identifierForVendor());
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {{"10.10", "10.3", 1}, {"10.3", "10.3.0", 0}, {"9", "10.0", -1}, {"11.0", "11", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(UIDeviceCompareVersions(c.a, c.b), c.sign) << c.a << " vs " << c.b;
}
