/*
 * Tests where DesktopNotification::show sends a notification: over the session D-Bus to a
 * FakeNotifier on a private dbus-daemon, to the console when no bus can be reached, and without
 * holding show() or the program's exit when the bus takes connections and never answers. Each test
 * points DBUS_SESSION_BUS_ADDRESS at its own bus. TearDown writes back the value the fixture read
 * when it was constructed and stops any daemon the test started. The exit test reruns this
 * executable as a child filtered to one test.
 */
#include "AppTestCase.h"
#include "FakeNotifier.h"

#include "components/downloads/DesktopNotification.h"
#include "platform/foundation/Console.h"

#include "platform/foundation/UNUserNotificationCenter.h"

#include <QDir>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace {
// A session bus that takes every connection and never answers: a hung daemon.
struct HungBus {
    // Members are built in declaration order, so dir exists before server listens on a socket
    // inside it, and on destruction server goes before dir deletes the folder.
    HungBus()
    {
        listening = server.listen(dir.path() + "/bus");
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            // One newConnection signal can stand for several queued clients, so the loop drains
            // them all; the sockets are children of the server, and held only keeps pointers to
            // them.
            while (auto *socket = server.nextPendingConnection())
                held.push_back(socket); // read nothing, answer nothing
        });
    }
    QString address() const { return "unix:path=" + dir.path() + "/bus"; }

    QTemporaryDir dir;
    QLocalServer server;
    bool listening = false;
    std::vector<QLocalSocket *> held;
};

class NotificationTest : public AppTestCase {
protected:
    void TearDown() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
        AppTestCase::TearDown();
    }
    QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QProcess daemon;
};
} // namespace

TEST_F(NotificationTest, GoesToTheDesktopsNotificationService)
{
    const QString exe = QStandardPaths::findExecutable("dbus-daemon");
    if (exe.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    // Its socket in the program's own temporary folder: the session configuration would leave
    // a dbus-* folder behind in the system's.
    daemon.start(exe, {"--session", "--nofork", "--print-address=1",
                       "--address=unix:tmpdir=" + QDir::tempPath()});
    // --print-address=1 makes the daemon write its address to standard output, and the first line
    // is that address with its newline trimmed off.
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // A connection of its own, under the name used to drop it at the end, plays the notification
    // service on the bus that the app now finds through the variable.
    auto service = QDBusConnection::connectToBus(QString::fromLatin1(address), "fake-notifier");
    FakeNotifier notifier;
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &notifier, QDBusConnection::ExportAllSlots));

    DesktopNotification::show("Ok", "Download completed ✅");
    ASSERT_TRUE(waitFor([&] { return !notifier.received.isEmpty(); }));
    // FakeNotifier joins app, summary, body and actions with " / ", and the actions with "|", so
    // "default|Ok" is one action whose label is show()'s first argument.
    EXPECT_EQ(notifier.received, QStringList{"Mirvo / Mirvo / Download completed ✅ / default|Ok"});
    EXPECT_TRUE(Console::lines().filter("Download completed").isEmpty()) << "no console line when the desktop shows it";
    QDBusConnection::disconnectFromBus("fake-notifier");
}

TEST_F(NotificationTest, WithoutTheServiceItIsAConsoleLine)
{
    // A socket path that cannot exist makes the connection fail, and the line may only come after
    // show() returns, hence the wait.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    DesktopNotification::show("Ok", "Download completed ✅");
    EXPECT_TRUE(waitFor([] { return Console::lines().contains("Notification: Download completed ✅"); }));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    Console::clear();
    DesktopNotification::show("Ok", "Download completed ✅");
    // With no address at all, the line is already there when show() returns, and clearing the
    // console first makes it the only line.
    EXPECT_EQ(Console::lines(), QStringList{"Notification: Download completed ✅"}) << "no session bus: at once";
}

// A session bus that takes the connection and never answers (a hung daemon): showing the
// notification returns at once, the platform's notification centre has it, and the console line
// comes once the bus has failed, never from inside show().
TEST_F(NotificationTest, AHungBusNeverHoldsTheMainThread)
{
    HungBus bus;
    ASSERT_TRUE(bus.listening);
    auto &held = bus.held;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(bus.address()));
    // Emptied so that the check below sees only this test's notification.
    UNUserNotificationCenter::resetForTesting();

    DesktopNotification::show("Ok", "Download completed ✅");
    EXPECT_FALSE(UNUserNotificationCenter::currentNotificationCenter().deliveredNotifications().empty());
    EXPECT_TRUE(Console::lines().filter("Download completed").isEmpty()) << "show() did not wait for the bus";
    // Bytes waiting on a held socket show that the app has connected and written to the bus, which
    // still sends nothing back.
    ASSERT_TRUE(waitFor([&] { return !held.empty() && held[0]->bytesAvailable() > 0; })) << "the app is greeting the bus";
    EXPECT_TRUE(Console::lines().filter("Download completed").isEmpty()) << "still waiting for the bus";

    // Aborting every held connection is what makes the bus fail and lets the console fallback run.
    for (auto *socket : held)
        socket->abort();
    EXPECT_TRUE(waitFor([] { return Console::lines().contains("Notification: Download completed ✅"); }, 30));
    EXPECT_FALSE(DesktopNotification::lastWentOverBus());
}

// The child's part: a notification against a bus that never answers, then the program ends.
TEST_F(NotificationTest, ChildNotifiesOnAHungBusAndQuits)
{
    if (qEnvironmentVariableIsEmpty("MIRVO_HUNG_BUS"))
        GTEST_SKIP() << "runs only as the child of AHungBusDoesNotHoldTheAppsExit";
    qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("MIRVO_HUNG_BUS"));
    DesktopNotification::show("Ok", "Download completed ✅");
    EXPECT_TRUE(waitFor([] { return Console::lines().contains("Notification: Download completed ✅"); }, 30));
}

// A hung bus holds neither the notification nor the end of the program.
TEST_F(NotificationTest, AHungBusDoesNotHoldTheAppsExit)
{
    HungBus bus;
    ASSERT_TRUE(bus.listening);
    auto &held = bus.held;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIRVO_HUNG_BUS", bus.address());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NotificationTest.ChildNotifiesOnAHungBusAndQuits"});
    ASSERT_TRUE(child.waitForStarted());
    // The wait lasts up to 60 seconds; a child still running after that is killed before the
    // assert, so no process outlives the test.
    const bool ended = waitFor([&] { return child.state() == QProcess::NotRunning; }, 60);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program ended";
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    EXPECT_FALSE(held.empty()) << "it did try the bus";
}
