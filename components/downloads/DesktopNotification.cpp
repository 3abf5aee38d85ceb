#include "components/downloads/DesktopNotification.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UNUserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThreadPool>
#include <QUrl>
#include <QVariantMap>

#include <atomic>

#include <unistd.h>

namespace {
bool overBus = false;
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kConnectionName = QStringLiteral("mirvo-notifications");
// Asking the bus whether the service is there waits at most this long.
constexpr int kAskTimeoutMs = 3000;
// Notifications that may wait for a slow bus; beyond that they go to the console at once.
constexpr int kMaxWaiting = 4;
std::atomic<int> waiting{0};

// Every call to the bus runs here, never on the main thread: connecting sends the bus a greeting
// and waits for its answer (25 s when the bus hangs), and so does asking it for the service. One
// thread, so notifications keep their order. It is never waited for: a bus that hangs at exit
// must not hold the app.
QThreadPool &busThread()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// On the bus thread. Whether the bus at a "unix:path=" address answers a greeting in time. Qt's
// own connection waits on Qt's D-Bus thread without a deadline: a bus that takes the connection
// and never answers would hold that thread, and the app's exit with it, for good. Other address
// forms are left to Qt.
bool busAnswers(const QString &address)
{
    const QString prefix = QStringLiteral("unix:path=");
    if (!address.startsWith(prefix))
        return true;
    const QString path = QUrl::fromPercentEncoding(address.mid(prefix.size()).section(QLatin1Char(','), 0, 0).toUtf8());
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAskTimeoutMs))
        return false;
    socket.write(QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n");
    const QDeadlineTimer deadline(kAskTimeoutMs);
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState) {
        if (socket.waitForReadyRead(int(deadline.remainingTime())))
            answer += socket.readAll();
    }
    socket.abort();
    return answer.contains('\n');
}

// On the bus thread. The session bus named by the environment at the time of the notification
// (a test may start its own).
bool sendOverBus(const QString &address, const QString &action, const QString &body)
{
    static QString connectedTo;
    if (address != connectedTo && !busAnswers(address))
        return false;
    if (address != connectedTo) {
        QDBusConnection::disconnectFromBus(kConnectionName);
        connectedTo = address;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
    if (!bus.isConnected()) {
        // Try again next time rather than keep a connection that never came up.
        QDBusConnection::disconnectFromBus(kConnectionName);
        connectedTo.clear();
        return false;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << kService;
    const QDBusMessage owned = bus.call(ask, QDBus::Block, kAskTimeoutMs);
    if (owned.type() != QDBusMessage::ReplyMessage || !owned.arguments().value(0).toBool())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                       kService, QStringLiteral("Notify"));
    call << QStringLiteral("Mirvo") << 0u << QString() << QStringLiteral("Mirvo") << body
         << QStringList{QStringLiteral("default"), action} << QVariantMap{} << -1;
    // Not waited for: a notification daemon that hangs holds up nothing.
    return bus.send(call);
}

// On the main thread.
void settle(bool wentOverBus, const QString &body)
{
    overBus = wentOverBus;
    if (!wentOverBus)
        Console::print(QStringLiteral("Notification: ") + body);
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

    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || waiting.load() >= kMaxWaiting) {
        settle(false, body);
        return;
    }
    ++waiting;
    busThread().start([address, action, body] {
        const bool sent = sendOverBus(address, action, body);
        --waiting;
        NSRunLoop::dispatchMain([sent, body] { settle(sent, body); });
    });
}

bool lastWentOverBus()
{
    return overBus;
}
} // namespace DesktopNotification
