/*
 * Keeps the installation's push tokens in a JSON file under the app home and mirrors them in the
 * shared instance. Each public accessor calls load first, which rereads the file only when it has
 * not been read or the store path has changed, and clears the fields before reading, so a missing
 * or unreadable file leaves them empty. save writes to the path load recorded, so it must follow a
 * load.
 */
#include "components/push/PushRegistration.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSFileManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {
QString randomToken()
{
    // Thirty-two bytes from the system generator become 43 URL-safe base64 characters once the
    // padding is left off.
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

PushRegistration &PushRegistration::shared()
{
    static PushRegistration instance;
    return instance;
}

void PushRegistration::resetForTesting()
{
    // Only the flag is reset, so the next load rereads the file even when the path is unchanged.
    shared().loaded_ = false;
}

QString PushRegistration::storePath()
{
    return AppHome::library() + "/push-registration.json";
}

// Follows the app home, so each test's temporary home has its own installation.
void PushRegistration::load()
{
    const QString path = storePath();
    if (loaded_ && loadedFrom_ == path)
        return;
    loaded_ = true;
    loadedFrom_ = path;
    registrationToken_.clear();
    deviceToken_.clear();
    type_.reset();
    const auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
    if (!bytes)
        return;
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
    registrationToken_ = o.value("registrationToken").toString();
    // Stored as hex text; a missing value decodes to an empty array, which deviceToken reports as
    // none.
    deviceToken_ = QByteArray::fromHex(o.value("deviceToken").toString().toLatin1());
    const QString type = o.value("deviceTokenType").toString();
    // Any other kind string, or none, leaves the kind unset.
    if (type == "production")
        type_ = PushTokenType::production;
    else if (type == "sandbox")
        type_ = PushTokenType::sandbox;
}

bool PushRegistration::save()
{
    QJsonObject o{{"registrationToken", registrationToken_},
                  {"deviceToken", QString::fromLatin1(deviceToken_.toHex())}};
    if (type_)
        o.insert("deviceTokenType", *type_ == PushTokenType::production ? "production" : "sandbox");
    return NSFileManager::defaultManager().writeDataAtomically(QJsonDocument(o).toJson(), loadedFrom_);
}

// Handing over the device token registers the installation: it gets its registration token then,
// once, and keeps it.
void PushRegistration::setDeviceToken(const QByteArray &deviceToken, PushTokenType type)
{
    load();
    deviceToken_ = deviceToken;
    type_ = type;
    // An existing registration token is kept; only an empty one is replaced.
    if (registrationToken_.isEmpty())
        registrationToken_ = randomToken();
    save();
}

std::optional<QByteArray> PushRegistration::deviceToken()
{
    load();
    if (deviceToken_.isEmpty())
        return std::nullopt;
    return deviceToken_;
}

std::optional<PushTokenType> PushRegistration::deviceTokenType()
{
    load();
    return type_;
}

std::optional<QString> PushRegistration::registrationToken()
{
    load();
    if (registrationToken_.isEmpty()) {
        registrationToken_ = randomToken();
        // A token that cannot be written is cleared, so no unsaved token is handed out and the
        // next call tries again.
        if (!save()) {
            registrationToken_.clear();
            return std::nullopt;
        }
    }
    return registrationToken_;
}
