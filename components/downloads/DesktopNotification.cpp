#include "components/downloads/DesktopNotification.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/UNUserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace {
bool overBus = false;
const QString kService = QStringLiteral("org.freedesktop.Notifications");

// The session bus named by the environment now (a test may start its own).
QDBusConnection sessionBus()
{
    static QString connectedTo;
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QString name = QStringLiteral("mirvo-notifications");
    if (address != connectedTo) {
        QDBusConnection::disconnectFromBus(name);
        connectedTo = address;
    }
    if (address.isEmpty())
        return QDBusConnection(name);
    return QDBusConnection::connectToBus(address, name);
}

bool sendOverBus(const QString &action, const QString &body)
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                       kService, QStringLiteral("Notify"));
    call << QStringLiteral("Mirvo") << 0u << QString() << QStringLiteral("Mirvo") << body
         << QStringList{QStringLiteral("default"), action} << QVariantMap{} << -1;
    // Asynchronous: a slow notification daemon must not hold up the main thread.
    return bus.send(call);
}
} // namespace

namespace DesktopNotification {
void show(const QString &action, const QString &body)
{
    UNNotification note;
    note.identifier = QStringLiteral("download");
    note.body = body;
    note.userInfo.insert(QStringLiteral("action"), action);
    UNUserNotificationCenter::currentNotificationCenter().deliver(note);
    overBus = sendOverBus(action, body);
    if (!overBus)
        Console::print(QStringLiteral("Notification: ") + body);
}

bool lastWentOverBus()
{
    return overBus;
}
} // namespace DesktopNotification
