#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

enum class PushTokenType { sandbox, production };

// The push-registration client. The installation's registration token is made once (random) and
// kept in the app home, so it survives restarts; the device token the platform hands over is kept
// beside it with its kind.
class PushRegistration final {
public:
    static PushRegistration &shared();
    // Forgets what is in memory; the next use reads the app home again.
    static void resetForTesting();

    void setDeviceToken(const QByteArray &deviceToken, PushTokenType type);
    std::optional<QByteArray> deviceToken();
    std::optional<PushTokenType> deviceTokenType();

    // The registration token as text; none only when the app home cannot be written.
    std::optional<QString> registrationToken();

    // Where the tokens are kept.
    static QString storePath();

private:
    PushRegistration() = default;
    void load();
    bool save();

    bool loaded_ = false;
    QString loadedFrom_;
    QString registrationToken_;
    QByteArray deviceToken_;
    std::optional<PushTokenType> type_;
};
