#pragma once

#include "components/casting/CastingClient.h"

#include <memory>
#include <vector>

class DevicePicker;
class DLNADiscovery;
class MirroringDevice;

// The casting client's discovery manager: DLNA renderers on the local network, then the screen
// mirroring receiver, and its device picker.
class DiscoveryManager final : public CastDiscoveryManager,
                               public std::enable_shared_from_this<DiscoveryManager> {
public:
    static std::shared_ptr<DiscoveryManager> sharedManager();
    static void resetForTesting();

    DiscoveryManager();
    ~DiscoveryManager() override;

    void startDiscovery() override;
    void stopDiscovery() override;
    std::vector<std::shared_ptr<CastConnectableDevice>> compatibleDevices() const override;
    std::shared_ptr<CastDevicePicker> devicePicker() override;

    DLNADiscovery &dlna() { return *dlna_; }
    const std::shared_ptr<MirroringDevice> &mirroringDevice() const { return mirroring_; }
    // A receiver from elsewhere (tests' fakes), listed before the mirroring receiver.
    void addReceiver(const std::shared_ptr<CastConnectableDevice> &device);
    void removeReceiver(const std::shared_ptr<CastConnectableDevice> &device);

private:
    void changed();

    std::unique_ptr<DLNADiscovery> dlna_;
    std::vector<std::shared_ptr<CastConnectableDevice>> extra_;
    std::shared_ptr<MirroringDevice> mirroring_;
    std::shared_ptr<DevicePicker> picker_;
};
