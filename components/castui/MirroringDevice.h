#pragma once

#include "ScreenMirroringService.h"

#include "components/casting/CastingClient.h"

// The receiver that mirrors the app to a second display. It plays no media of its own (the
// mirror shows whatever the app shows), so it offers no media player.
class MirroringDevice final : public CastConnectableDevice,
                              public ScreenMirroringServiceDelegate,
                              public std::enable_shared_from_this<MirroringDevice> {
public:
    static std::shared_ptr<MirroringDevice> make();

    QString friendlyName() const override;
    void connect() override;
    void disconnect() override;
    bool isConnected() const override;
    std::shared_ptr<CastMediaPlayer> mediaPlayer() override { return nullptr; }
    const std::shared_ptr<ScreenMirroringService> &service() const { return service_; }

    void mirroringServiceConnected(ScreenMirroringService &) override;
    void mirroringServiceDisconnected(ScreenMirroringService &) override;
    void mirroringServicePairingRequired(ScreenMirroringService &, const std::shared_ptr<UIAlertView> &alert) override;

private:
    std::shared_ptr<ScreenMirroringService> service_ = std::make_shared<ScreenMirroringService>();
};
