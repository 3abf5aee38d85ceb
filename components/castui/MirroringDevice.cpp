/*
 * Adapts the screen mirroring service to the connectable device interface. Calls pass through to
 * the service, and the service's delegate callbacks come back here and are forwarded to the
 * device's own delegate under a fixed service name.
 */
#include "MirroringDevice.h"

#include "CastLocalization.h"

namespace {
const QString kServiceName = QStringLiteral("ScreenMirroring");
}

std::shared_ptr<MirroringDevice> MirroringDevice::make()
{
    auto device = std::make_shared<MirroringDevice>();
    // The service keeps the device as a weak delegate, which needs a shared pointer, so devices
    // must be made through this function.
    device->service_->setDelegate(device);
    return device;
}

QString MirroringDevice::friendlyName() const
{
    return CastLocalizedString("MirroringReceiverName", QStringLiteral("Screen Mirroring"));
}

void MirroringDevice::connect()
{
    service_->connect();
}

void MirroringDevice::disconnect()
{
    service_->disconnect();
}

bool MirroringDevice::isConnected() const
{
    return service_->isConnected();
}

void MirroringDevice::mirroringServiceConnected(ScreenMirroringService &)
{
    // Keeps the device alive if a delegate drops its last reference during the callback.
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->connectableDeviceConnectionSuccess(*this, kServiceName);
    // Ready is reported only if the success handler left the device connected.
    if (auto d = delegate())
        if (isConnected())
            d->connectableDeviceReady(*this);
}

void MirroringDevice::mirroringServiceDisconnected(ScreenMirroringService &)
{
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->connectableDeviceDisconnected(*this, std::nullopt);
}

void MirroringDevice::mirroringServicePairingRequired(ScreenMirroringService &, const std::shared_ptr<UIAlertView> &alert)
{
    // The app's delegates take no pairing requests: the device shows the service's alert itself.
    if (alert)
        alert->show();
}
