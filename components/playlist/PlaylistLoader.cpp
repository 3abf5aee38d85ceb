#include "components/playlist/PlaylistLoader.h"

#include "components/net/LocalURL.h"
#include "platform/foundation/RunLoop.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace {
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
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(limits.timeoutMilliseconds);
    QNetworkReply *reply = manager.get(request);
    QByteArray body;
    bool failed = false;
    const auto fail = [&] {
        failed = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.maxBytes)
            fail();
        else if (length.isValid() && body.isEmpty())
            body.reserve(qsizetype(length.toLongLong()));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        if (failed)
            return;
        if (body.size() + reply->bytesAvailable() > limits.maxBytes)
            return fail();
        body.append(reply->readAll());
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout catches a silent server; this one a server that trickles.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { fail(); });
    deadline.start(limits.timeoutMilliseconds);
    if (!reply->isFinished())
        loop.exec();
    if (!failed && body.size() + reply->bytesAvailable() <= limits.maxBytes)
        body.append(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400)
        failed = true;
    delete reply;
    return failed ? QByteArray() : body;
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
    const Limits limits = PlaylistLoader::limits();
    (void)QtConcurrent::run([url, limits, prepare = std::move(prepare), done = std::move(done)]() mutable {
        auto playlist = std::make_shared<M3UMediaPlaylist>(M3UParser::parse(fetch(url, limits)));
        if (prepare)
            prepare(*playlist);
        NSRunLoop::dispatchMain([playlist, done = std::move(done)] {
            if (done)
                done(playlist);
        });
    });
}
