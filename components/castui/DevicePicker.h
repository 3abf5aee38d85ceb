#pragma once

#include "components/casting/CastingClient.h"

#include "platform/foundation/NotificationCenter.h"

#include <functional>
#include <memory>

class UIAlertController;

// The receivers as an action sheet: one button per receiver by its friendly name, and "Cancel".
// While it is shown it follows the discovery manager's list; with no receiver yet it says it is
// still looking.
class DevicePicker final : public CastDevicePicker, public std::enable_shared_from_this<DevicePicker> {
public:
    using DeviceList = std::function<std::vector<std::shared_ptr<CastConnectableDevice>>()>;
    DevicePicker(DeviceList devices, const void *manager);
    ~DevicePicker() override;

    void showActionSheet(const std::shared_ptr<UIView> &sender) override;
    // The sheet while it is shown.
    std::shared_ptr<UIAlertController> sheet() const { return sheet_; }

    static QString title();
    static QString emptyMessage();

private:
    void reload();
    std::vector<std::shared_ptr<class UIAlertAction>> actions();

    DeviceList devices_;
    const void *manager_;
    std::shared_ptr<UIAlertController> sheet_;
    NSObserverToken observer_;
};
