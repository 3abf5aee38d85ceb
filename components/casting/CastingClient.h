#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The TV casting client, as the app uses it: a discovery manager that finds receivers on the
// local network, connectable devices, and a connected device's media player that shows an image
// or plays a video described by a media description. Receivers (DLNA renderers and the second
// screen) implement these interfaces.

// A picture that goes with a media description (artwork, thumbnail).
struct CastImageInfo {
    CastImageInfo(std::optional<NSURL> url_, int type_) : url(std::move(url_)), type(type_) {}
    std::optional<NSURL> url;
    // 1 is the thumbnail / artwork picture.
    int type = 0;
};

// What to show or play: the URL (none when the text did not form one), its MIME type, a title,
// a description and pictures.
class CastMediaInfo {
public:
    CastMediaInfo(std::optional<NSURL> url_, QString mimeType_)
        : url(std::move(url_)), mimeType(std::move(mimeType_))
    {
    }
    void addImage(CastImageInfo image) { images.push_back(std::move(image)); }

    std::optional<NSURL> url;
    QString mimeType;
    QString title;
    QString description;
    std::vector<CastImageInfo> images;
};

// What a receiver reports once it has taken the media.
struct CastLaunchObject {
    QString sessionId;
};

using CastSuccessBlock = std::function<void(const CastLaunchObject &)>;
// The error may be missing when the receiver gives no reason.
using CastFailureBlock = std::function<void(const std::optional<NSError> &)>;

class CastMediaPlayer {
public:
    virtual ~CastMediaPlayer() = default;
    virtual void displayImage(const CastMediaInfo &media, CastSuccessBlock success,
                              CastFailureBlock failure) = 0;
    virtual void playMedia(const CastMediaInfo &media, bool shouldLoop, CastSuccessBlock success,
                           CastFailureBlock failure) = 0;
};

class CastConnectableDevice;

// Connection events of a device; each has an empty default.
class CastConnectableDeviceDelegate {
public:
    virtual ~CastConnectableDeviceDelegate() = default;
    virtual void connectableDeviceReady(CastConnectableDevice &) {}
    virtual void connectableDeviceConnectionSuccess(CastConnectableDevice &, const QString & /*service*/) {}
    virtual void connectableDeviceDisconnected(CastConnectableDevice &, const std::optional<NSError> &) {}
    virtual void connectableDevicePairingSuccess(CastConnectableDevice &, const QString & /*service*/) {}
    virtual void connectableDeviceConnectionFailed(CastConnectableDevice &, const QString & /*service*/,
                                                   const std::optional<NSError> &) {}
};

class CastConnectableDevice {
public:
    virtual ~CastConnectableDevice() = default;
    virtual QString friendlyName() const = 0;
    virtual void connect() = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    // None when the receiver cannot play media.
    virtual std::shared_ptr<CastMediaPlayer> mediaPlayer() = 0;
    // The receiver's address on the network, which media it is sent must be reachable from; none
    // for a receiver that plays on this machine (a mirrored screen).
    virtual std::optional<QHostAddress> networkAddress() const { return std::nullopt; }

    // Held weakly: the delegate outlives nothing it does not own.
    void setDelegate(std::weak_ptr<CastConnectableDeviceDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<CastConnectableDeviceDelegate> delegate() const { return delegate_.lock(); }

private:
    std::weak_ptr<CastConnectableDeviceDelegate> delegate_;
};

class CastDevicePicker;
class UIView;

class CastDevicePickerDelegate {
public:
    virtual ~CastDevicePickerDelegate() = default;
    virtual void devicePickerDidSelectDevice(CastDevicePicker &, const std::shared_ptr<CastConnectableDevice> &) = 0;
    virtual void devicePickerDidCancel(CastDevicePicker &) {}
};

// The list of receivers the user picks from, kept up to date while it is shown.
class CastDevicePicker {
public:
    virtual ~CastDevicePicker() = default;
    void setDelegate(std::weak_ptr<CastDevicePickerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<CastDevicePickerDelegate> delegate() const { return delegate_.lock(); }
    void setShouldAnimatePicker(bool animate) { animate_ = animate; }
    bool shouldAnimatePicker() const { return animate_; }
    void setShouldAutoRotate(bool rotate) { autoRotate_ = rotate; }
    bool shouldAutoRotate() const { return autoRotate_; }
    // Shows the picker as an action sheet pointing at sender (a view, typically the cast button).
    virtual void showActionSheet(const std::shared_ptr<UIView> &sender) = 0;

private:
    std::weak_ptr<CastDevicePickerDelegate> delegate_;
    bool animate_ = false;
    bool autoRotate_ = false;
};

// Posted on the main thread, with the discovery manager as object, when receivers come, change
// or go.
inline const char *const CastDiscoveryManagerDevicesDidChangeNotification = "CastDiscoveryManagerDevicesDidChange";

class CastDiscoveryManager {
public:
    virtual ~CastDiscoveryManager() = default;
    virtual void startDiscovery() = 0;
    virtual void stopDiscovery() = 0;
    // The receivers found so far, in the order found.
    virtual std::vector<std::shared_ptr<CastConnectableDevice>> compatibleDevices() const = 0;
    virtual std::shared_ptr<CastDevicePicker> devicePicker() = 0;
};
