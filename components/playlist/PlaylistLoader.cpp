/*
 * Runs playlist fetches on the shared network worker pool and hands the parsed result to the main
 * thread. fetch picks a path by scheme: http and https block the calling thread in a local event
 * loop until HostedReply reports, file URLs are read from disk after the local-URL check, and each
 * failure gives empty bytes, which parse into an empty playlist. The limits are process-wide,
 * guarded by one mutex, and copied when a load starts.
 */
#include "components/playlist/PlaylistLoader.h"

#include "components/net/HostedReply.h"
#include "components/net/LocalURL.h"
#include "components/net/NetWorkers.h"
#include "platform/foundation/RunLoop.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThreadPool>

#include <mutex>
#include <optional>

namespace {
// Function-local statics, so the mutex and the limits are created on first use from whichever
// thread gets there first.
std::mutex &limitsMutex()
{
    static std::mutex m;
    return m;
}
PlaylistLoader::Limits &currentLimits()
{
    static PlaylistLoader::Limits l;
    return l;
}

QByteArray fetchFile(const QUrl &url, const PlaylistLoader::Limits &limits)
{
    if (!isAllowedLocalURL(url.toString(QUrl::FullyEncoded)))
        return {};
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > limits.maxBytes)
        return {};
    return file.readAll();
}

QByteArray fetchNetwork(const QUrl &url, const PlaylistLoader::Limits &limits)
{
    // A manager per call, made on the thread that runs the event loop below, so its replies are
    // handled by that loop.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The timeout bounds a silent server and, as the deadline, one that trickles.
    const double seconds = limits.timeoutMilliseconds / 1000.0;
    const HostedReplyLimits bounds{limits.maxBytes, seconds, seconds};
    HostedReply::prepare(request, bounds);
    QEventLoop loop;
    std::optional<QByteArray> body;
    bool done = false;
    HostedReply::collect(manager.get(request), bounds, [&](const HostedReplyResult &reply) {
        done = true;
        // A failure text or a status of 400 or more leaves body empty; a 404 reply's body, for
        // example, is dropped.
        if (reply.failure.isEmpty() && reply.status < 400)
            body = reply.body;
        loop.quit();
    });
    // The callback may run before collect returns; a quit before exec would not stop a later exec,
    // so the loop is entered only while still waiting.
    if (!done)
        loop.exec();
    return body.value_or(QByteArray());
}
} // namespace

PlaylistLoader::Limits PlaylistLoader::limits()
{
    std::lock_guard lock(limitsMutex());
    return currentLimits();
}

void PlaylistLoader::setLimitsForTesting(const Limits &limits)
{
    std::lock_guard lock(limitsMutex());
    currentLimits() = limits;
}

QByteArray PlaylistLoader::fetch(const QUrl &url, const Limits &limits)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return fetchNetwork(url, limits);
    if (scheme == QLatin1String("file"))
        return fetchFile(url, limits);
    return {};
}

void PlaylistLoader::load(const QUrl &url, Prepare prepare, Completion done)
{
    // Copied once here, so a setLimitsForTesting after this call does not change a load already
    // queued.
    const Limits limits = PlaylistLoader::limits();
    NetWorkers::pool().start([url, limits, prepare = std::move(prepare), done = std::move(done)]() mutable {
        auto playlist = std::make_shared<M3UMediaPlaylist>(M3UParser::parse(fetch(url, limits)));
        if (prepare)
            prepare(*playlist);
        // The playlist is shared into the main-thread task, so done receives the same object
        // prepare saw.
        NSRunLoop::dispatchMain([playlist, done = std::move(done)] {
            if (done)
                done(playlist);
        });
    });
}
