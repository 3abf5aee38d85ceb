/*
 * Shared casting network helpers: a process-wide HTTP client, the discovery switch, the local
 * address the system would use toward a device, and a pump that makes GLib's main context run when
 * Qt's event loop does not drive it.
 */
#include "GUPnPIncludes.h"

#include "CastNetwork.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

std::optional<QHostAddress> addressReaching(const QHostAddress &peer)
{
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    sockaddr_storage to{};
    socklen_t length = 0;
    if (v4) {
        auto *a = reinterpret_cast<sockaddr_in *>(&to);
        a->sin_family = AF_INET;
        // Any port would do here; only the address decides the route.
        a->sin_port = htons(9);
        a->sin_addr.s_addr = htonl(ip4);
        length = sizeof(sockaddr_in);
    } else if (peer.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&to);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(9);
        const Q_IPV6ADDR ip6 = peer.toIPv6Address();
        std::copy(std::begin(ip6.c), std::end(ip6.c), a->sin6_addr.s6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        // A null or non-IP address has no route to ask about.
        return std::nullopt;
    }
    // Connecting a datagram socket only asks the routing table; no packet leaves.
    const int fd = ::socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof(from);
    const bool routed = ::connect(fd, reinterpret_cast<const sockaddr *>(&to), length) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr *>(&from), &fromLength) == 0;
    ::close(fd);
    if (!routed)
        return std::nullopt;
    const QHostAddress local(reinterpret_cast<const sockaddr *>(&from));
    // isLinkLocal covers IPv4 link-local addresses as well as IPv6 ones, so both are refused.
    if (local.isNull() || local.isLinkLocal())
        return std::nullopt;
    return local;
}

std::optional<QString> urlHostReaching(const QHostAddress &peer)
{
    const auto local = addressReaching(peer);
    if (!local)
        return std::nullopt;
    bool localV4 = false;
    local->toIPv4Address(&localV4);
    return localV4 ? local->toString() : '[' + local->toString() + ']';
}

void ensureGLibMainContext()
{
    static bool done = false;
    // Before an application exists nothing is recorded, so a later call, made once the application
    // exists, still installs the pump.
    if (done || !QCoreApplication::instance())
        return;
    done = true;
    auto *dispatcher = QAbstractEventDispatcher::instance();
    // Qt's GLib dispatcher already iterates the default context, so no pump is needed.
    if (dispatcher && QByteArray(dispatcher->metaObject()->className()).contains("Glib"))
        return;
    // Qt built or run without its GLib dispatcher (QT_NO_GLIB): iterate GLib's context ourselves.
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        // Every 20 ms, up to 64 ready GLib events are dispatched without blocking, stopping early
        // once none is ready; the timer is parented to the application and ends with it.
        for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    });
    timer->start(20);
}
} // namespace Casting
