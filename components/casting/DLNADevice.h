#pragma once

#include "CastingClient.h"
#include "GUPnPIncludes.h"
#include "SoapAction.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DescriptionFetch;
class RendererDescription;

// A DLNA media renderer found on the network. Connecting reads its description again (the device
// may have changed since it announced itself) and takes its AVTransport service, and its
// RenderingControl where it has one; then the delegate hears of the connection and that the device
// is ready. Every answer arrives on the main thread; nothing waits, and every read of the device is
// bounded by BackendConfiguration::castReplyLimits (size, silence, whole read).
class DLNADevice final : public CastConnectableDevice, public std::enable_shared_from_this<DLNADevice> {
public:
    DLNADevice(QString udn, QUrl location, QString friendlyName, GUPnPContext *context);
    ~DLNADevice() override;

    QString friendlyName() const override { return friendlyName_; }
    void connect() override;
    void disconnect() override;
    bool isConnected() const override { return connected_; }
    std::shared_ptr<CastMediaPlayer> mediaPlayer() override;
    std::optional<QHostAddress> networkAddress() const override;

    const QString &udn() const { return udn_; }
    const QUrl &location() const { return location_; }
    bool hasRenderingControl() const { return renderingControl_.has_value(); }
    GUPnPContext *context() const { return context_.get(); }

    // Discovery: a new announcement (location or name changed), or the device left.
    void update(const QUrl &location, const QString &friendlyName, GUPnPContext *context);
    void vanished();

    // One SOAP action on the AVTransport service (instance 0 is the caller's to name); done runs
    // once on the main thread with the action's out arguments or the error. Disconnecting fails
    // the actions in flight.
    using ActionDone = SoapAction::Done;
    void callTransportAction(const QString &action, const SoapAction::Arguments &in, ActionDone done);
    // GetTransportInfo's CurrentTransportState ("PLAYING", "STOPPED", ...).
    void transportState(std::function<void(const QString &, const std::optional<NSError> &)> done);

    static NSError error(long long code, const QString &text);

private:
    void connected(const std::shared_ptr<RendererDescription> &description);
    void failed(const QString &reason);
    void cancelWork();
    void dropConnection(const std::optional<NSError> &reason);

    QString udn_;
    QUrl location_;
    QString friendlyName_;
    GRef<GUPnPContext> context_;
    std::optional<RendererService> avTransport_;
    std::optional<RendererService> renderingControl_;
    std::vector<QPointer<QNetworkReply>> inFlight_;
    std::unique_ptr<DescriptionFetch> fetch_;
    std::shared_ptr<CastMediaPlayer> player_;
    bool connecting_ = false;
    bool connected_ = false;
};
