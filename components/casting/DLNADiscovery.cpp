/*
 * Finds DLNA renderers and keeps `devices_` current. `start` creates an IPv4 GUPnP context
 * manager. For each context on a multicast-capable, non-loopback interface, it keeps an SSDP
 * browser for the MediaRenderer target in `browsers_`. An announcement goes through
 * `resourceAvailable`, which picks a reachable http location and starts a `DescriptionFetch` held
 * in `pending_`. `described` then parses the answer and adds or updates a `DLNADevice`. A goodbye,
 * or the loss of the context, goes through `remove`. `changed_` is called on each addition, update
 * and removal. `alive_` is cleared in the destructor, so fetch callbacks that still fire after
 * that do nothing.
 */
#include "DLNADiscovery.h"

#include "CastNetwork.h"
#include "DLNADevice.h"
#include "RendererDescription.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>

namespace {
// Only renderers of this exact device type and version are searched for and heard.
const char *const kRendererTarget = "urn:schemas-upnp-org:device:MediaRenderer:1";

// The UDN is the part of the USN before its first "::"; a USN without "::" is used whole, and the
// result is cut to 256 characters. For example,
// "uuid:abc::urn:schemas-upnp-org:device:MediaRenderer:1" gives "uuid:abc".
QString udnOf(const QString &usn)
{
    const int sep = usn.indexOf(QLatin1String("::"));
    return (sep < 0 ? usn : usn.left(sep)).left(256);
}

bool canMulticast(GUPnPContext *context)
{
    // A null interface name becomes an empty name, which Qt resolves to an invalid interface, so
    // such a context is refused.
    const char *name = gssdp_client_get_interface(GSSDP_CLIENT(context));
    const auto iface = QNetworkInterface::interfaceFromName(QString::fromUtf8(name ? name : ""));
    const auto flags = iface.flags();
    return iface.isValid() && flags.testFlag(QNetworkInterface::CanMulticast) &&
           !flags.testFlag(QNetworkInterface::IsLoopBack);
}

// A location is used only when it names, by address, a host on the interface's own network: an
// announcement cannot send us to a name to look up or to a host elsewhere.
bool reachable(GUPnPContext *context, const QUrl &url)
{
    QHostAddress host;
    if (url.scheme() != QLatin1String("http") || !host.setAddress(url.host()))
        return false;
    // Without a context, as when tests call resourceAvailable, any http address literal is
    // accepted.
    if (!context)
        return true;
    GInetAddress *address = g_inet_address_new_from_string(host.toString().toUtf8().constData());
    if (!address)
        return false;
    // A location without a port is checked at port 80.
    GSocketAddress *socket = g_inet_socket_address_new(address, guint16(url.port(80)));
    const bool ok = gssdp_client_can_reach(GSSDP_CLIENT(context), G_INET_SOCKET_ADDRESS(socket));
    g_object_unref(socket);
    g_object_unref(address);
    return ok;
}
} // namespace

DLNADiscovery::DLNADiscovery(std::function<void()> changed) : changed_(std::move(changed)) {}

// The flag is cleared before stop destroys the pending fetches, so no fetch callback can reach
// this object while it is being torn down.
DLNADiscovery::~DLNADiscovery()
{
    *alive_ = false;
    stop();
}

// Calling this again while running, or while discovery is switched off, does nothing. GLib's main
// context must be iterated, or the manager's signals never arrive.
void DLNADiscovery::start()
{
    if (manager_ || !Casting::networkDiscoveryEnabled())
        return;
    Casting::ensureGLibMainContext();
    manager_ = GRef<GUPnPContextManager>(
        gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0));
    g_signal_connect(manager_.get(), "context-available", G_CALLBACK(onContextAvailable), this);
    g_signal_connect(manager_.get(), "context-unavailable", G_CALLBACK(onContextUnavailable), this);
}

void DLNADiscovery::stop()
{
    // Handlers are disconnected before the references are dropped, so objects kept alive elsewhere
    // cannot call back into this object. devices_ is left as it is.
    if (manager_)
        g_signal_handlers_disconnect_by_data(manager_.get(), this);
    for (auto &b : browsers_)
        g_signal_handlers_disconnect_by_data(b.browser.get(), this);
    browsers_.clear();
    manager_ = {};
    pending_.clear();
}

void DLNADiscovery::onContextAvailable(GUPnPContextManager *, GUPnPContext *context, gpointer data)
{
    auto *self = static_cast<DLNADiscovery *>(data);
    if (!canMulticast(context))
        return;
    // The new browser's reference is handed to the GRef below, and the context gets a reference of
    // its own. Both handlers are connected before the browser is activated, so its first results
    // are not missed.
    GSSDPResourceBrowser *browser = gssdp_resource_browser_new(GSSDP_CLIENT(context), kRendererTarget);
    g_signal_connect(browser, "resource-available", G_CALLBACK(onResourceAvailable), self);
    g_signal_connect(browser, "resource-unavailable", G_CALLBACK(onResourceUnavailable), self);
    self->browsers_.push_back({GRef<GUPnPContext>::retain(context), GRef<GSSDPResourceBrowser>(browser)});
    gssdp_resource_browser_set_active(browser, TRUE);
}

void DLNADiscovery::onContextUnavailable(GUPnPContextManager *, GUPnPContext *context, gpointer data)
{
    auto *self = static_cast<DLNADiscovery *>(data);
    // Only this context's browsers go; browsers on other interfaces keep running.
    for (auto it = self->browsers_.begin(); it != self->browsers_.end();)
        if (it->context.get() == context) {
            g_signal_handlers_disconnect_by_data(it->browser.get(), self);
            it = self->browsers_.erase(it);
        } else {
            ++it;
        }
    // The UDNs are collected first because remove erases from devices_, which would invalidate the
    // loop's iterators.
    std::vector<QString> gone;
    for (auto &d : self->devices_)
        if (d->context() == context)
            gone.push_back(d->udn());
    for (auto &udn : gone)
        self->remove(udn);
}

void DLNADiscovery::onResourceAvailable(GSSDPResourceBrowser *browser, const char *usn, const GList *locations, gpointer data)
{
    auto *self = static_cast<DLNADiscovery *>(data);
    QStringList urls;
    // At most 8 locations are kept, each cut to 2048 characters.
    for (const GList *l = locations; l && urls.size() < 8; l = l->next)
        urls << QString::fromUtf8(static_cast<const char *>(l->data)).left(2048);
    // The browser's client is the context it was created with in onContextAvailable.
    auto *context = GUPNP_CONTEXT(gssdp_resource_browser_get_client(browser));
    self->resourceAvailable(context, QString::fromUtf8(usn), urls);
}

void DLNADiscovery::onResourceUnavailable(GSSDPResourceBrowser *, const char *usn, gpointer data)
{
    static_cast<DLNADiscovery *>(data)->resourceUnavailable(QString::fromUtf8(usn));
}

void DLNADiscovery::resourceAvailable(GUPnPContext *context, const QString &usn, const QStringList &locations)
{
    const QString udn = udnOf(usn);
    QUrl location;
    // The first location that is a strict, valid URL and passes reachable wins; later ones are not
    // tried.
    for (const auto &text : locations) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && reachable(context, url)) {
            location = url;
            break;
        }
    }
    if (udn.isEmpty() || location.isEmpty())
        return;
    // A known device at the same location is left alone; at a new location it falls through and is
    // fetched again, then updated in described.
    for (auto &d : devices_)
        if (d->udn() == udn && d->location() == location)
            return; // a repeated announcement
    // A fetch already running for this location is not restarted. One for another location is
    // replaced below: assigning over the entry destroys the old fetch, which cancels it.
    auto p = pending_.find(udn);
    if (p != pending_.end() && p->second.location == location)
        return;
    // These caps are checked even for a device already listed, so at 64 devices a known renderer's
    // new location is not fetched either.
    if (pending_.size() >= maxPendingFetches || devices_.size() >= maxDevices)
        return;
    // The context is retained so it outlives the fetch even if its interface goes away meanwhile.
    GRef<GUPnPContext> ctx = GRef<GUPnPContext>::retain(context);
    std::weak_ptr<bool> alive = alive_;
    pending_[udn] = Pending{location, nullptr};
    pending_[udn].fetch = std::make_unique<DescriptionFetch>(
        Casting::network(), location, [this, alive, ctx, udn, location](const QByteArray &body, const QString &why) {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            if (!why.isEmpty()) {
                qInfo().noquote() << "Cast: renderer description at" << location.host() << "unusable:" << why;
                pending_.erase(udn);
                return;
            }
            described(ctx.get(), udn, location, body);
        });
}

// A description without a service whose type begins with the AVTransport prefix is logged and
// dropped. A known UDN gets its location, name and context updated; otherwise a new device is
// appended.
void DLNADiscovery::described(GUPnPContext *context, const QString &udn, const QUrl &location, const QByteArray &body)
{
    // Erasing the entry ends the fetch whose callback is running; its reply outlives this call.
    pending_.erase(udn);
    QString why;
    auto description = RendererDescription::parse(body, location, udn, &why);
    if (!description || !description->hasService("urn:schemas-upnp-org:service:AVTransport:")) {
        qInfo().noquote() << "Cast: renderer at" << location.host() << "skipped:"
                          << (description ? QStringLiteral("no AVTransport service") : why);
        return;
    }
    for (auto &d : devices_)
        if (d->udn() == udn) {
            d->update(location, description->friendlyName(), context);
            changed_();
            return;
        }
    devices_.push_back(std::make_shared<DLNADevice>(udn, location, description->friendlyName(), context));
    changed_();
}

void DLNADiscovery::resourceUnavailable(const QString &usn)
{
    remove(udnOf(usn));
}

// The pending fetch is dropped even when no device is listed yet. The shared_ptr copy keeps the
// device alive through vanished, which runs after changed_, once the list no longer holds it.
void DLNADiscovery::remove(const QString &udn)
{
    pending_.erase(udn);
    for (auto it = devices_.begin(); it != devices_.end(); ++it)
        if ((*it)->udn() == udn) {
            auto device = *it;
            devices_.erase(it);
            changed_();
            device->vanished();
            return;
        }
}
