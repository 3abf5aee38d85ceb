/*
 * Builds and presents an action sheet of the devices the DeviceList returns, and rebuilds its
 * buttons whenever the discovery manager posts a device change while the sheet exists. Button
 * handlers hold only weak references to the picker and the device, drop the sheet, and then tell
 * the delegate of a selection or a cancellation. The change observer is registered on the first
 * presentation and removed in the destructor.
 */
#include "DevicePicker.h"

#include "CastLocalization.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/core/UIView.h"

DevicePicker::DevicePicker(DeviceList devices, const void *manager)
    : devices_(std::move(devices)), manager_(manager)
{
}

DevicePicker::~DevicePicker()
{
    if (observer_)
        NSNotificationCenter::defaultCenter().removeObserver(observer_);
}

QString DevicePicker::title()
{
    return CastLocalizedString("PickerTitle", QStringLiteral("Cast to"));
}

QString DevicePicker::emptyMessage()
{
    return CastLocalizedString("PickerSearching", QStringLiteral("Looking for TVs on your network..."));
}

std::vector<std::shared_ptr<UIAlertAction>> DevicePicker::actions()
{
    std::vector<std::shared_ptr<UIAlertAction>> list;
    // Weak captures keep the buttons, which belong to the sheet the picker owns, from keeping the
    // picker or a device alive.
    std::weak_ptr<DevicePicker> weakSelf = weak_from_this();
    for (auto &device : devices_()) {
        std::weak_ptr<CastConnectableDevice> weakDevice = device;
        list.push_back(UIAlertAction::actionWithTitle(device->friendlyName(), UIAlertActionStyleDefault,
                                                      [weakSelf, weakDevice](UIAlertAction &) {
            auto self = weakSelf.lock();
            auto device = weakDevice.lock();
            // A picker already destroyed does nothing; a device that has gone since the list was
            // built counts as a cancel.
            if (!self)
                return;
            // The sheet is dropped before the delegate hears, so the delegate may show the picker
            // again from inside its callback.
            self->sheet_.reset();
            if (auto d = self->delegate()) {
                if (device)
                    d->devicePickerDidSelectDevice(*self, device);
                else
                    d->devicePickerDidCancel(*self);
            }
        }));
    }
    list.push_back(UIAlertAction::actionWithTitle(CastLocalizedString("PickerCancel", QStringLiteral("Cancel")),
                                                  UIAlertActionStyleCancel, [weakSelf](UIAlertAction &) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->sheet_.reset();
        if (auto d = self->delegate())
            d->devicePickerDidCancel(*self);
    }));
    return list;
}

void DevicePicker::reload()
{
    if (!sheet_)
        return;
    auto list = actions();
    // The list always ends with Cancel, so a size of one means no devices, and the searching
    // message is shown instead.
    sheet_->replaceActions(list, list.size() > 1 ? std::nullopt : std::optional<QString>(emptyMessage()));
}

void DevicePicker::showActionSheet(const std::shared_ptr<UIView> &sender)
{
    // A sheet still on screen is left as it is; one that was dismissed is replaced by a new sheet.
    if (sheet_ && sheet_->presentingViewController())
        return;
    sheet_ = UIAlertController::alertControllerWithTitle(title(), std::nullopt, UIAlertControllerStyleActionSheet);
    auto list = actions();
    sheet_->replaceActions(list, list.size() > 1 ? std::nullopt : std::optional<QString>(emptyMessage()));
    if (sender) {
        // As a popover, the sheet points at the sender's whole bounds.
        sheet_->popoverPresentationController().sourceView = sender;
        sheet_->popoverPresentationController().sourceRect = sender->bounds();
    }
    if (!observer_) {
        std::weak_ptr<DevicePicker> weakSelf = weak_from_this();
        observer_ = NSNotificationCenter::defaultCenter().addObserverForName(
            CastDiscoveryManagerDevicesDidChangeNotification, manager_, [weakSelf](const NSNotification &) {
                if (auto self = weakSelf.lock())
                    self->reload();
            });
    }
    // Without a top view controller the sheet is built but not shown, so the next call builds it
    // again.
    if (auto top = UIApplication::sharedApplication().topViewController())
        top->presentViewController(sheet_, shouldAnimatePicker());
}
