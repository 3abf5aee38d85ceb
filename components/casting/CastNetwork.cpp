#include "GUPnPIncludes.h"

#include "CastNetwork.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>

namespace {
bool discoveryEnabled = true;
}

namespace Casting {
QNetworkAccessManager &network()
{
    // Never destroyed: devices may outlive everything else at exit.
    static auto *manager = new QNetworkAccessManager;
    return *manager;
}

void setNetworkDiscoveryEnabled(bool enabled)
{
    discoveryEnabled = enabled;
}

bool networkDiscoveryEnabled()
{
    return discoveryEnabled;
}

void ensureGLibMainContext()
{
    static bool done = false;
    if (done || !QCoreApplication::instance())
        return;
    done = true;
    auto *dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && QByteArray(dispatcher->metaObject()->className()).contains("Glib"))
        return;
    // Qt built or run without its GLib dispatcher (QT_NO_GLIB): iterate GLib's context ourselves.
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    });
    timer->start(20);
}
} // namespace Casting
