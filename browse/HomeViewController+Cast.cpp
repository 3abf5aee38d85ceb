#include "browse/HomeViewController.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/CastMedia.h"
#include "HelperMethods/HelperMethods.h"

#include "components/castui/DiscoveryManager.h"

#include "platform/foundation/Console.h"
#include "platform/ui/core/UIView.h"

// The home feed owns the app's link to TVs: discovery starts at load, the cast button opens the
// casting client's picker, and the picked device (app-wide `selectedDevice`) reports to this
// screen, which shows the splash image once the device is ready.

void HomeViewController::startCastDiscovery()
{
    discoveryManager = DiscoveryManager::sharedManager();
    if (discoveryManager)
        discoveryManager->startDiscovery();
}

void HomeViewController::showCast(const std::shared_ptr<UIResponder> &sender)
{
    if (!discoveryManager)
        return;
    auto picker = discoveryManager->devicePicker();
    if (!picker)
        return;
    picker->setDelegate(std::static_pointer_cast<CastDevicePickerDelegate>(
        std::static_pointer_cast<HomeViewController>(shared_from_this())));
    picker->setShouldAnimatePicker(true);
    picker->setShouldAutoRotate(true);
    picker->showActionSheet(std::dynamic_pointer_cast<UIView>(sender));
}

void HomeViewController::devicePickerDidSelectDevice(CastDevicePicker &,
                                                     const std::shared_ptr<CastConnectableDevice> &device)
{
    selectedDevice = device;
    if (!selectedDevice)
        return;
    selectedDevice->setDelegate(std::static_pointer_cast<CastConnectableDeviceDelegate>(
        std::static_pointer_cast<HomeViewController>(shared_from_this())));
    selectedDevice->connect();
}

void HomeViewController::connectableDeviceReady(CastConnectableDevice &)
{
    Console::print("Device is Ready");
    castSplashImage();
}

void HomeViewController::connectableDeviceConnectionSuccess(CastConnectableDevice &, const QString &)
{
    Console::print("Device is connected successfully");
}

void HomeViewController::castSplashImage()
{
    // The configured addresses, else the bundled artwork served to the TV from this machine.
    const auto splashURL = NSURL::URLWithString(splashImageURL());
    const auto iconURL = NSURL::URLWithString(splashIconURL());
    CastMediaInfo media(splashURL, QStringLiteral("image/jpeg"));
    media.title = QStringLiteral("Mirvo");
    media.description = QString::fromUtf8("تطبيق Mirvo");
    media.addImage(CastImageInfo(iconURL, 1));
    if (!selectedDevice)
        return;
    // A receiver without a media player (screen mirroring) shows the app itself: nothing to send.
    auto player = selectedDevice->mediaPlayer();
    if (!player)
        return;
    player->displayImage(
        media, [](const CastLaunchObject &) { Console::print("Display Photo Success"); },
        [](const std::optional<NSError> &error) { Console::print(optionalErrorDescription(error)); });
}
