#include "AppTestCase.h"
#include "FakeNotifier.h"

#include "components/downloads/DesktopNotification.h"
#include "platform/foundation/Console.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace {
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
    daemon.start(exe, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    auto service = QDBusConnection::connectToBus(QString::fromLatin1(address), "fake-notifier");
    FakeNotifier notifier;
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &notifier, QDBusConnection::ExportAllSlots));

    DesktopNotification::show("Ok", "Download completed ✅");
    ASSERT_TRUE(waitFor([&] { return !notifier.received.isEmpty(); }));
    EXPECT_EQ(notifier.received, QStringList{"Mirvo / Mirvo / Download completed ✅ / default|Ok"});
    EXPECT_TRUE(Console::lines().filter("Download completed").isEmpty()) << "no console line when the desktop shows it";
    QDBusConnection::disconnectFromBus("fake-notifier");
}

TEST_F(NotificationTest, WithoutTheServiceItIsAConsoleLine)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    DesktopNotification::show("Ok", "Download completed ✅");
    EXPECT_TRUE(Console::lines().contains("Notification: Download completed ✅"));
}
