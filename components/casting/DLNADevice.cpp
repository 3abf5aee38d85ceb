/*
 * Drives one renderer's connection. connect fetches and parses its description, keeps the
 * AVTransport and optional RenderingControl services, and tells the delegate. SOAP actions then go
 * to AVTransport, and their replies are tracked so that disconnecting or vanishing can abort them.
 * The flags connecting_ and connected_, the services and inFlight_ are reset together by
 * cancelWork, which every restart and drop passes through.
 */
#include "DLNADevice.h"

#include "CastNetwork.h"
#include "DLNAMediaPlayer.h"
#include "RendererDescription.h"

#include "components/backend/BackendConfiguration.h"

#include <QHostAddress>
#include <QNetworkReply>

namespace {
const char *const kAVTransport = "urn:schemas-upnp-org:service:AVTransport:";
const char *const kRenderingControl = "urn:schemas-upnp-org:service:RenderingControl:";
} // namespace

DLNADevice::DLNADevice(QString udn, QUrl location, QString friendlyName, GUPnPContext *context)
    : udn_(std::move(udn)), location_(std::move(location)), friendlyName_(std::move(friendlyName)),
      context_(GRef<GUPnPContext>::retain(context))
{
}

DLNADevice::~DLNADevice()
{
    cancelWork();
}

NSError DLNADevice::error(long long code, const QString &text)
{
    return NSError(QStringLiteral("CastErrorDomain"), code, text);
}

// Connection state is untouched; a new location takes effect at the next connect.
void DLNADevice::update(const QUrl &location, const QString &friendlyName, GUPnPContext *context)
{
    location_ = location;
    friendlyName_ = friendlyName;
    context_ = GRef<GUPnPContext>::retain(context);
}

void DLNADevice::connect()
{
    // A second connect while one is fetching is ignored; a connect on a connected device starts
    // over.
    if (connecting_)
        return;
    cancelWork();
    connecting_ = true;
    connected_ = false;
    std::weak_ptr<DLNADevice> weakSelf = shared_from_this();
    const QUrl location = location_;
    // The callback holds the device weakly, so a pending fetch does not keep it alive. It parses
    // against the copied location, the URL actually fetched, even if update changes location_ in
    // the meantime.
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
    // A delegate may drop the last reference to the device from inside a callback; this keeps it
    // alive until the method returns.
    auto keep = shared_from_this();
    connecting_ = false;
    avTransport_ = description->service(kAVTransport);
    renderingControl_ = description->service(kRenderingControl);
    if (!avTransport_)
        return failed(QStringLiteral("The device has no AVTransport service on its own host"));
    friendlyName_ = description->friendlyName();
    connected_ = true;
    if (auto d = delegate())
        d->connectableDeviceConnectionSuccess(*this, QStringLiteral("DLNA"));
    // The success callback may disconnect, so ready is sent only while the device is still
    // connected.
    if (auto d = delegate())
        if (connected_)
            d->connectableDeviceReady(*this);
}

void DLNADevice::failed(const QString &reason)
{
    auto keep = shared_from_this();
    connecting_ = false;
    connected_ = false;
    avTransport_.reset();
    renderingControl_.reset();
    if (auto d = delegate())
        d->connectableDeviceConnectionFailed(*this, QStringLiteral("DLNA"), error(1, reason));
}

void DLNADevice::cancelWork()
{
    fetch_.reset();
    // An aborted action reports at once: whatever it chains on must already find no service.
    avTransport_.reset();
    renderingControl_.reset();
    // The list is swapped out before aborting, so callbacks that run during an abort see an empty
    // list rather than the one being walked.
    for (const QPointer<QNetworkReply> &reply : std::exchange(inFlight_, {}))
        if (reply)
            reply->abort();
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
    // Taken before cancelWork clears the flags; a device that was neither connected nor connecting
    // drops without telling the delegate.
    const bool was = connected_ || connecting_;
    auto keep = shared_from_this();
    cancelWork();
    connecting_ = connected_ = false;
    if (was)
        if (auto d = delegate())
            d->connectableDeviceDisconnected(*this, reason);
}

std::shared_ptr<CastMediaPlayer> DLNADevice::mediaPlayer()
{
    // Made once and kept; it refers back to the device weakly, so the two do not keep each other
    // alive.
    if (!player_)
        player_ = std::make_shared<DLNAMediaPlayer>(weak_from_this());
    return player_;
}

std::optional<QHostAddress> DLNADevice::networkAddress() const
{
    QHostAddress address;
    // A host given as a name rather than as a literal address yields none.
    if (!address.setAddress(location_.host()))
        return std::nullopt;
    return address;
}

void DLNADevice::callTransportAction(const QString &action, const SoapAction::Arguments &in, ActionDone done)
{
    if (!avTransport_) {
        done({}, error(3, QStringLiteral("The device is not connected")));
        return;
    }
    // Finished or deleted replies are pruned on each call, so the list holds only the actions
    // still pending.
    std::erase_if(inFlight_, [](const QPointer<QNetworkReply> &r) { return r.isNull() || r->isFinished(); });
    inFlight_.push_back(SoapAction::send(Casting::network(), *avTransport_, action, in,
                                         BackendConfiguration::shared().castReplyLimits(), std::move(done)));
}

void DLNADevice::transportState(std::function<void(const QString &, const std::optional<NSError> &)> done)
{
    callTransportAction(QStringLiteral("GetTransportInfo"), {{QStringLiteral("InstanceID"), QStringLiteral("0")}},
                        [done](const SoapAction::Results &results, const std::optional<NSError> &err) {
        if (err)
            return done({}, err);
        const auto state = results.find(QStringLiteral("CurrentTransportState"));
        if (state == results.end())
            return done({}, error(6, QStringLiteral("The device's answer to GetTransportInfo has no state")));
        // At most 64 characters of the device's state are passed on; a reply without a state is
        // error 6.
        done(state->second.left(64), std::nullopt);
    });
}
