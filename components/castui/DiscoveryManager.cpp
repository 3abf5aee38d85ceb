/*
 * Owns the DLNA discovery and the mirroring receiver, lists them together with any added
 * receivers, and hands out one lazily made device picker. Every change to the list, whether from
 * DLNA or from add and remove, is posted as a devices-changed notification with the manager as
 * sender. That sender is the one the picker filters on.
 */
#include "DiscoveryManager.h"

#include "DesktopScreens.h"
#include "DevicePicker.h"
#include "MirroringDevice.h"

#include "components/casting/DLNADevice.h"
#include "components/casting/CastNetwork.h"
#include "components/casting/DLNADiscovery.h"

#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace {
std::shared_ptr<DiscoveryManager> &shared()
{
    static std::shared_ptr<DiscoveryManager> manager;
    return manager;
}
} // namespace

std::shared_ptr<DiscoveryManager> DiscoveryManager::sharedManager()
{
    // Made on first use and kept until resetForTesting drops it; the next call after a reset makes
    // a fresh manager.
    if (!shared())
        shared() = std::make_shared<DiscoveryManager>();
    return shared();
}

void DiscoveryManager::resetForTesting()
{
    shared().reset();
}

DiscoveryManager::DiscoveryManager()
    : dlna_(std::make_unique<DLNADiscovery>([this] { changed(); })), mirroring_(MirroringDevice::make())
{
}

DiscoveryManager::~DiscoveryManager() = default;

void DiscoveryManager::startDiscovery()
{
    // Only a real run follows the desktop's displays (the switch is off in tests).
    if (Casting::networkDiscoveryEnabled())
        DesktopScreens::follow();
    dlna_->start();
}

void DiscoveryManager::stopDiscovery()
{
    dlna_->stop();
}

std::vector<std::shared_ptr<CastConnectableDevice>> DiscoveryManager::compatibleDevices() const
{
    // The order is DLNA renderers, then added receivers, then the mirroring receiver, which is
    // always last and always present.
    std::vector<std::shared_ptr<CastConnectableDevice>> all(dlna_->devices().begin(), dlna_->devices().end());
    all.insert(all.end(), extra_.begin(), extra_.end());
    all.push_back(mirroring_);
    return all;
}

std::shared_ptr<CastDevicePicker> DiscoveryManager::devicePicker()
{
    if (!picker_) {
        std::weak_ptr<DiscoveryManager> weakSelf = weak_from_this();
        // The picker gets only a weak reference, because the manager already owns the picker; once
        // the manager is gone the picker lists no devices.
        picker_ = std::make_shared<DevicePicker>([weakSelf] {
            auto self = weakSelf.lock();
            return self ? self->compatibleDevices() : std::vector<std::shared_ptr<CastConnectableDevice>>{};
        }, this);
    }
    return picker_;
}

void DiscoveryManager::addReceiver(const std::shared_ptr<CastConnectableDevice> &device)
{
    // Duplicates are not checked. removeReceiver drops every copy of the pointer, and it posts a
    // change even when nothing was removed.
    extra_.push_back(device);
    changed();
}

void DiscoveryManager::removeReceiver(const std::shared_ptr<CastConnectableDevice> &device)
{
    extra_.erase(std::remove(extra_.begin(), extra_.end(), device), extra_.end());
    changed();
}

void DiscoveryManager::changed()
{
    NSNotificationCenter::defaultCenter().postNotificationName(CastDiscoveryManagerDevicesDidChangeNotification, this);
}
