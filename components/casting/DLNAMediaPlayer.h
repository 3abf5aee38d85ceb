#pragma once

#include "CastingClient.h"

#include <QByteArray>

#include <memory>

class DLNADevice;

// Shows an image or plays a video on a DLNA renderer: SetAVTransportURI with the media's URL and
// its DIDL-Lite description (title, description, MIME type, the type-1 image as album art), then
// Play. Success once Play is accepted; failure with the renderer's fault or the transport error.
class DLNAMediaPlayer final : public CastMediaPlayer {
public:
    explicit DLNAMediaPlayer(std::weak_ptr<DLNADevice> device) : device_(std::move(device)) {}

    void displayImage(const CastMediaInfo &media, CastSuccessBlock success, CastFailureBlock failure) override;
    void playMedia(const CastMediaInfo &media, bool shouldLoop, CastSuccessBlock success,
                   CastFailureBlock failure) override;

    // The DIDL-Lite item describing media, of the given upnp:class.
    static QByteArray didlLite(const CastMediaInfo &media, const char *upnpClass);

private:
    void send(const CastMediaInfo &media, const char *upnpClass, CastSuccessBlock success,
              CastFailureBlock failure);

    std::weak_ptr<DLNADevice> device_;
};
