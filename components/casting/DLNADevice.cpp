#include "DLNADevice.h"

#include "CastNetwork.h"
#include "DLNAMediaPlayer.h"
#include "RendererDescription.h"

namespace {
const char *const kAVTransport = "urn:schemas-upnp-org:service:AVTransport:";
const char *const kRenderingControl = "urn:schemas-upnp-org:service:RenderingControl:";

// What a SOAP call in flight keeps: the proxy and the action stay alive until the answer.
struct PendingAction {
    GRef<GUPnPServiceProxy> proxy;
    GUPnPServiceProxyAction *action = nullptr;
    DLNADevice::ActionDone done;
};

void actionFinished(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<PendingAction> pending(static_cast<PendingAction *>(data));
    GError *gerror = nullptr;
    gupnp_service_proxy_call_action_finish(GUPNP_SERVICE_PROXY(source), result, &gerror);
    std::optional<NSError> error;
    if (gerror) {
        error = NSError(QString::fromUtf8(g_quark_to_string(gerror->domain)), gerror->code,
                        QString::fromUtf8(gerror->message).left(512));
        g_error_free(gerror);
    }
    pending->done(pending->action, error);
    gupnp_service_proxy_action_unref(pending->action);
}
} // namespace

DLNADevice::DLNADevice(QString udn, QUrl location, QString friendlyName, GUPnPContext *context)
    : udn_(std::move(udn)), location_(std::move(location)), friendlyName_(std::move(friendlyName)),
      context_(GRef<GUPnPContext>::retain(context)), cancellable_(g_cancellable_new())
{
}

DLNADevice::~DLNADevice()
{
    g_cancellable_cancel(cancellable_.get());
}

NSError DLNADevice::error(long long code, const QString &text)
{
    return NSError(QStringLiteral("CastErrorDomain"), code, text);
}

void DLNADevice::update(const QUrl &location, const QString &friendlyName, GUPnPContext *context)
{
    location_ = location;
    friendlyName_ = friendlyName;
    context_ = GRef<GUPnPContext>::retain(context);
}

void DLNADevice::connect()
{
    if (connecting_)
        return;
    cancelWork();
    connecting_ = true;
    connected_ = false;
    std::weak_ptr<DLNADevice> weakSelf = shared_from_this();
    const QUrl location = location_;
    fetch_ = std::make_unique<DescriptionFetch>(
        Casting::network(), location, [weakSelf, location](const QByteArray &body, const QString &why) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (!why.isEmpty())
                return self->failed(why);
            QString reason;
            auto description = RendererDescription::parse(body, location, self->udn_, &reason);
            if (!description)
                return self->failed(reason);
            self->connected(description);
        });
}

void DLNADevice::connected(const std::shared_ptr<RendererDescription> &description)
{
    auto keep = shared_from_this();
    connecting_ = false;
    avTransport_ = description->serviceProxy(context_.get(), kAVTransport);
    renderingControl_ = description->serviceProxy(context_.get(), kRenderingControl);
    if (!avTransport_)
        return failed(QStringLiteral("The device has no AVTransport service on its own host"));
    friendlyName_ = description->friendlyName();
    connected_ = true;
    if (auto d = delegate())
        d->connectableDeviceConnectionSuccess(*this, QStringLiteral("DLNA"));
    if (auto d = delegate())
        if (connected_)
            d->connectableDeviceReady(*this);
}

void DLNADevice::failed(const QString &reason)
{
    auto keep = shared_from_this();
    connecting_ = false;
    connected_ = false;
    avTransport_ = {};
    renderingControl_ = {};
    if (auto d = delegate())
        d->connectableDeviceConnectionFailed(*this, QStringLiteral("DLNA"), error(1, reason));
}

void DLNADevice::cancelWork()
{
    fetch_.reset();
    g_cancellable_cancel(cancellable_.get());
    cancellable_ = GRef<GCancellable>(g_cancellable_new());
}

void DLNADevice::disconnect()
{
    dropConnection(std::nullopt);
}

void DLNADevice::vanished()
{
    dropConnection(error(2, QStringLiteral("The device left the network")));
}

// A device let go and a device gone from the network end the same way; only the reason differs.
void DLNADevice::dropConnection(const std::optional<NSError> &reason)
{
    const bool was = connected_ || connecting_;
    cancelWork();
    connecting_ = connected_ = false;
    avTransport_ = {};
    renderingControl_ = {};
    auto keep = shared_from_this();
    if (was)
        if (auto d = delegate())
            d->connectableDeviceDisconnected(*this, reason);
}

std::shared_ptr<CastMediaPlayer> DLNADevice::mediaPlayer()
{
    if (!player_)
        player_ = std::make_shared<DLNAMediaPlayer>(weak_from_this());
    return player_;
}

void DLNADevice::callTransportAction(GUPnPServiceProxyAction *action, ActionDone done)
{
    if (!avTransport_) {
        gupnp_service_proxy_action_unref(action);
        done(nullptr, error(3, QStringLiteral("The device is not connected")));
        return;
    }
    auto *pending = new PendingAction{avTransport_, action, std::move(done)};
    gupnp_service_proxy_call_action_async(avTransport_.get(), action, cancellable_.get(), actionFinished, pending);
}

void DLNADevice::transportState(std::function<void(const QString &, const std::optional<NSError> &)> done)
{
    auto *action = gupnp_service_proxy_action_new("GetTransportInfo", "InstanceID", G_TYPE_UINT, 0u, nullptr);
    callTransportAction(action, [done](GUPnPServiceProxyAction *finished, const std::optional<NSError> &err) {
        if (err)
            return done({}, err);
        char *state = nullptr;
        GError *gerror = nullptr;
        gupnp_service_proxy_action_get_result(finished, &gerror, "CurrentTransportState", G_TYPE_STRING, &state, nullptr);
        if (gerror) {
            const NSError e(QStringLiteral("CastErrorDomain"), gerror->code, QString::fromUtf8(gerror->message));
            g_error_free(gerror);
            return done({}, e);
        }
        const QString text = QString::fromUtf8(state ? state : "").left(64);
        g_free(state);
        done(text, std::nullopt);
    });
}
