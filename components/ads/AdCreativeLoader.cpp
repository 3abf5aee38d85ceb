/*
 * Loads an ad in two GET requests: first the unit's JSON on the configured ad server, then the
 * image named by its "imageURL". Each failure goes through fail(), which posts the completion to
 * the main thread with a code. Code 0 means ads are unconfigured, 1 that there is no usable server
 * address, 2 a network, HTTP or empty-image failure, and 3 a reply with no usable imageURL.
 * Success calls the completion straight from the second reply's callback.
 */
#include "components/ads/AdCreativeLoader.h"

#include "components/ads/MobileAds.h"
#include "components/backend/BackendConfiguration.h"
#include "components/net/HostedReply.h"
#include "platform/foundation/RunLoop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {
const QString kAdsDomain = QStringLiteral("MirvoAdsErrorDomain");
constexpr qint64 kMaxCreativeBytes = 4 * 1024 * 1024;
// A creative that stalls for 15 s or is not whole after 30 s is no ad.
constexpr HostedReplyLimits kCreativeLimits{kMaxCreativeBytes, 15, 30};

QNetworkAccessManager &network()
{
    // The manager is created on first use and never deleted, so it outlives every request.
    static QNetworkAccessManager *manager = new QNetworkAccessManager();
    return *manager;
}

bool isWebURL(const QUrl &url)
{
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

void fail(const AdCreativeCompletion &completion, long long code, const QString &why)
{
    NSRunLoop::dispatchMain([completion, code, why] { completion(std::nullopt, NSError(kAdsDomain, code, why)); });
}

void get(const QUrl &url, std::function<void(const std::optional<QByteArray> &, const QString &)> done)
{
    QNetworkRequest request(url);
    HostedReply::prepare(request, kCreativeLimits);
    HostedReply::collect(network().get(request), kCreativeLimits, [done](const HostedReplyResult &reply) {
        // A transport failure or a status of 400 and above yields no body; any other status passes
        // its body on.
        if (!reply.failure.isEmpty())
            done(std::nullopt, reply.failure);
        else if (reply.status >= 400)
            done(std::nullopt, QStringLiteral("HTTP status %1").arg(reply.status));
        else
            done(reply.body, QString());
    });
}
} // namespace

void loadAdCreative(const QString &adUnitID, AdCreativeCompletion completion)
{
    if (!completion)
        return;
    if (!MobileAds::sharedInstance().isConfigured()) {
        fail(completion, 0, "The ads client has not been configured with an application id.");
        return;
    }
    QString base = BackendConfiguration::shared().value("adServerURL").trimmed();
    // Trailing slashes are trimmed and the unit id is percent-encoded. A base ending in "//" and
    // unit "top banner" give <base>/top%20banner.json.
    while (base.endsWith('/'))
        base.chop(1);
    const QUrl creativeURL(base + "/" + QString::fromUtf8(QUrl::toPercentEncoding(adUnitID)) + ".json");
    if (base.isEmpty() || adUnitID.isEmpty() || !isWebURL(creativeURL)) {
        fail(completion, 1, "No ad server is configured.");
        return;
    }
    get(creativeURL, [completion](const std::optional<QByteArray> &body, const QString &why) {
        if (!body) {
            fail(completion, 2, why);
            return;
        }
        // A body that is not a JSON object yields an empty object, so imageURL is invalid and the
        // load fails with code 3.
        const QJsonObject o = QJsonDocument::fromJson(*body).object();
        const QUrl imageURL(o.value("imageURL").toString());
        if (!isWebURL(imageURL)) {
            fail(completion, 3, "The ad server sent no ad.");
            return;
        }
        const QString clickURL = o.value("clickURL").toString();
        get(imageURL, [completion, clickURL](const std::optional<QByteArray> &image, const QString &why) {
            // A failure reply comes with a reason; an empty body with none, so it gets its own
            // text.
            if (!image || image->isEmpty()) {
                fail(completion, 2, why.isEmpty() ? "The ad image is empty." : why);
                return;
            }
            completion(AdCreative{*image, clickURL}, std::nullopt);
        });
    });
}
