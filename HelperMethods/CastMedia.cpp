/*
 * Turns media and artwork addresses into ones a picked TV can open, and starts playback on the
 * picked device's media player. Local files and bundled resources are served by the cast file
 * server, at the address this machine reaches the TV from. castSourceAddress falls back from the
 * route to the TV, to the Wi-Fi address, to loopback.
 */
#include "HelperMethods/CastMedia.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/HelperMethods.h"
#include "components/backend/BackendConfiguration.h"
#include "components/casting/CastNetwork.h"
#include "components/casting/CastingClient.h"
#include "components/httpserver/CastFileServer.h"
#include "platform/foundation/Console.h"

#include <QUrl>

QHostAddress castSourceAddress()
{
    // Each step can come up empty: no picked device, no network address for it, or no local route
    // to it. Any of these falls through to Wi-Fi.
    if (selectedDevice)
        if (const auto peer = selectedDevice->networkAddress())
            if (const auto local = Casting::addressReaching(*peer))
                return *local;
    if (const auto wifi = getWiFiAddress()) {
        const QHostAddress address(*wifi);
        // A Wi-Fi text that does not parse as an address gives a null QHostAddress and is skipped.
        if (!address.isNull())
            return address;
    }
    return QHostAddress(QHostAddress::LocalHost);
}

QString castableURL(const QString &url)
{
    const QUrl parsed(url);
    // Only file URLs need serving; http and other remote addresses are passed on unchanged.
    if (!parsed.isLocalFile())
        return url;
    const QString served = CastFileServer::shared().urlForLocalFile(url, castSourceAddress());
    // Refused (outside the sample folder) or no server: the TV gets what it was given before
    // and reports that it cannot open it.
    return served.isEmpty() ? url : served;
}

namespace {
QString configuredOrBundled(const char *setting, const QString &resource)
{
    const QString configured = BackendConfiguration::shared().value(QLatin1String(setting)).trimmed();
    // A blank or whitespace-only setting counts as unset.
    if (!configured.isEmpty())
        return configured;
    return CastFileServer::shared().urlForResource(resource, castSourceAddress());
}
} // namespace

QString splashImageURL()
{
    return configuredOrBundled("splashImageURL", QStringLiteral(":/cast/splash.jpg"));
}

QString splashIconURL()
{
    return configuredOrBundled("splashIconURL", QStringLiteral(":/cast/icon.png"));
}

void castVideo(const QString &url, const QString &title)
{
    Console::print("Cast Video");
    if (!selectedDevice)
        return;
    CastMediaInfo media(NSURL::URLWithString(castableURL(url)), QStringLiteral("video/mp4"));
    media.title = title;
    media.description = QString::fromUtf8("تطبيق Mirvo");
    // The TV's thumbnail: a configured address, else the bundled icon the splash shows too.
    media.addImage(CastImageInfo(NSURL::URLWithString(configuredOrBundled("artworkURL", QStringLiteral(":/cast/icon.png"))), 1));
    auto player = selectedDevice->mediaPlayer();
    // A device without a media player ends the cast quietly, and the media info built above is
    // dropped.
    if (!player)
        return;
    player->playMedia(
        media, false, [](const CastLaunchObject &) { Console::print("Casting video successfully"); },
        [](const std::optional<NSError> &error) { Console::print(optionalErrorDescription(error)); });
}
