/*
 * Talks to the hosted service over REST for reads and writes. A read builds its URL from the base,
 * the path and the query, gets an ID token, and sends a GET with the token appended as auth; a
 * refused token is renewed once, and a 200 body is decoded on the NetWorkers pool before the
 * answer goes back to the main thread. A write is a PUT whose failure is only logged. All
 * callbacks hold a weak pointer to the shared State, so anything that finishes after the backend
 * is destroyed does nothing.
 */
#include "components/database/HostedBackend.h"

#include "components/database/Database.h"
#include "components/database/DatabaseLog.h"
#include "components/database/DatabaseOrdering.h"
#include "components/database/DatabaseQueryParams.h"
#include "components/database/DatabaseTree.h"
#include "components/database/HostedRead.h"
#include "components/net/HostedReply.h"
#include "components/net/NetWorkers.h"
#include "platform/foundation/RunLoop.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QUrl>

// Held by shared_ptr so that token, reply and decode callbacks can keep a weak_ptr to it and tell
// whether the backend still exists.
struct HostedBackend::State {
    QString base;
    QString unusable; // why requests cannot go out (empty: they can)
    std::shared_ptr<DatabaseTokenSource> tokenSource;
    std::unique_ptr<QNetworkAccessManager> network;
    HostedReplyLimits limits;
};

namespace {

QByteArray percent(const QByteArray &text)
{
    // Going through QString and back yields the UTF-8 bytes percent-encoded.
    return QUrl::toPercentEncoding(QString::fromUtf8(text));
}

// Why a request failed, without the URL (Qt's error strings quote it, query and token included).
QString failureText(const HostedReplyResult &result)
{
    // A transport failure wins. Otherwise the JSON body's "error" field is used when present:
    // status 401 with body {"error":"x"} gives "HTTP 401 x", and a body without it gives "HTTP
    // 401".
    if (!result.failure.isEmpty())
        return result.failure;
    QJsonValue parsed;
    QString message;
    if (DatabaseTree::parseJson(result.body, &parsed) && parsed.isObject())
        message = parsed.toObject().value(QLatin1String("error")).toString();
    return message.isEmpty() ? QStringLiteral("HTTP %1").arg(result.status)
                             : QStringLiteral("HTTP %1 %2").arg(result.status).arg(message);
}

} // namespace

HostedBackend::HostedBackend(const QString &baseURL,
                             std::shared_ptr<DatabaseTokenSource> tokenSource,
                             const HostedReplyLimits &limits)
    : state_(std::make_shared<State>())
{
    state_->limits = limits;
    state_->base = baseURL;
    while (state_->base.endsWith(QLatin1Char('/')))
        state_->base.chop(1);
    state_->tokenSource = std::move(tokenSource);
    state_->network = std::make_unique<QNetworkAccessManager>();
    // The ID token travels in the query: never in the clear beyond this machine.
    const QUrl url(state_->base);
    const QString host = url.host();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
        || host == QLatin1String("::1");
    // No exception is thrown for a bad URL. The reason is kept in unusable, and every read and
    // write reports it instead of sending. Plain http is accepted only for a loopback host.
    if (!url.isValid() || host.isEmpty())
        state_->unusable = QStringLiteral("no valid database URL");
    else if (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && loopback))
        state_->unusable = QStringLiteral("the database URL must use https");
}

HostedBackend::~HostedBackend() = default;

QString HostedBackend::requestURL(const QStringList &path, const DatabaseQueryParams &given) const
{
    QByteArray url = state_->base.toUtf8();
    for (const QString &segment : path)
        url += '/' + QUrl::toPercentEncoding(segment);
    url += "/.json";
    // After the segments the URL ends in "/.json", six characters, so removing the character at
    // size-6 drops that '/': "<base>/Home/.json" becomes "<base>/Home.json".
    if (!path.isEmpty())
        url.remove(url.size() - 6, 1); // "<base>/a/b.json", "<base>/.json" for the root
    // The query is built from given.effective(), not from the parameters as passed.
    const DatabaseQueryParams params = given.effective();
    QByteArrayList query;
    // Every query value is JSON-encoded and then percent-encoded, so a key order becomes
    // orderBy=%22%24key%22.
    if (params.order != DatabaseQueryParams::Order::none)
        query << "orderBy="
                + percent(DatabaseTree::toJson(params.order == DatabaseQueryParams::Order::key
                                                   ? QStringLiteral("$key")
                                                   : params.child));
    if (params.start)
        query << "startAt=" + percent(DatabaseTree::toJson(*params.start));
    if (params.end)
        query << "endAt=" + percent(DatabaseTree::toJson(*params.end));
    if (params.limitToLast)
        query << "limitToLast=" + QByteArray::number(*params.limitToLast);
    if (!query.isEmpty())
        url += '?' + query.join('&');
    return QString::fromUtf8(url);
}

// Without a token source, send runs at once with an empty token. Otherwise it runs when the token
// arrives, and only if the backend still exists.
void HostedBackend::withToken(std::function<void(const QString &)> send)
{
    if (!state_->tokenSource) {
        send(QString());
        return;
    }
    std::weak_ptr<State> weak = state_;
    state_->tokenSource->fetchIDToken([weak, send = std::move(send)](const QString &token) {
        if (weak.lock())
            send(token);
    });
}

static QUrl withAuth(const QString &url, const QString &token)
{
    // An empty token adds no auth parameter. Otherwise the token is joined with '&' or '?',
    // depending on whether the URL already has a query.
    if (token.isEmpty())
        return QUrl(url, QUrl::TolerantMode);
    const QChar join = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return QUrl(url + join + QStringLiteral("auth=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(token)),
                QUrl::TolerantMode);
}

void HostedBackend::read(const QStringList &path, const DatabaseQueryParams &params, ReadDone done,
                         ReadFailed failed)
{
    const QString where = databasePathText(path);
    // Runs on the main thread, once per read, and never from inside read() itself.
    const auto fail = [where, failed = std::move(failed)](const QString &why) {
        qCWarning(lcDatabase).noquote() << "Database read of" << where << "failed:" << why;
        if (failed)
            failed(why);
    };
    if (!state_->unusable.isEmpty()) {
        // Even this immediate failure goes through the main run loop, which keeps the contract
        // stated on fail.
        NSRunLoop::dispatchMain([fail, why = state_->unusable] { fail(why); });
        return;
    }
    const QString url = requestURL(path, params);
    std::weak_ptr<State> weak = state_;
    // The first attempt passes mayRenew true; only this path can renew a token.
    withToken([weak, url, params, done = std::move(done), fail](const QString &token) {
        get(weak, url, token, params, done, fail, true);
    });
}

void HostedBackend::get(const std::weak_ptr<State> &weak, const QString &url, const QString &token,
                        const DatabaseQueryParams &params, const ReadDone &done,
                        const std::function<void(const QString &)> &fail, bool mayRenew)
{
    const auto state = weak.lock();
    // If the backend is gone, nothing is sent and neither done nor fail runs.
    if (!state)
        return;
    QNetworkRequest request(withAuth(url, token));
    HostedReply::prepare(request, state->limits);
    HostedReply::collect(state->network->get(request), state->limits,
                         [weak, url, token, params, done, fail, mayRenew](const HostedReplyResult &reply) {
        const auto state = weak.lock();
        if (!state)
            return;
        // A refused token (a sign-in that failed or expired) is renewed once; a second refusal is
        // the answer.
        if (reply.failure.isEmpty() && reply.status == 401 && mayRenew && state->tokenSource) {
            state->tokenSource->renewIDToken(token, [weak, url, token, params, done, fail,
                                                     first = failureText(reply)](const QString &renewed) {
                // When renewal yields no token or the same one, the first refusal's text is
                // reported rather than sending the same request again.
                if (renewed.isEmpty() || renewed == token)
                    fail(first);
                else
                    get(weak, url, renewed, params, done, fail, false);
            });
            return;
        }
        // Any status other than 200 fails, including a second 401.
        if (!reply.failure.isEmpty() || reply.status != 200) {
            fail(failureText(reply));
            return;
        }
        // A large reply takes a while to decode and order: off the main thread, which only
        // receives the finished snapshot, and off Qt's global pool, which painting waits on.
        NetWorkers::pool().start([weak, params, done, fail, body = reply.body] {
            QString error;
            auto answer = HostedRead::decodeRead(body, params, &error);
            NSRunLoop::dispatchMain([weak, done, fail, error, answer = std::move(answer)] {
                // Checked again because the backend may have been destroyed while the body was
                // being decoded.
                if (!weak.lock())
                    return;
                if (answer)
                    done(answer->value, answer->orderedKeys);
                else
                    fail(QStringLiteral("malformed reply: ") + error);
            });
        });
    });
}

// Writes have no completion callback. An unusable URL or a failed PUT is only logged.
void HostedBackend::write(const QStringList &path, const QJsonValue &value)
{
    if (!state_->unusable.isEmpty()) {
        qCWarning(lcDatabase).noquote()
            << "Database write of" << databasePathText(path) << "failed:" << state_->unusable;
        return;
    }
    // Default parameters give a URL with no query, so only the auth parameter can follow ".json".
    const QString url = requestURL(path, DatabaseQueryParams());
    const QByteArray body = DatabaseTree::toJson(value);
    std::weak_ptr<State> weak = state_;
    withToken([weak, url, path, body](const QString &token) {
        const auto state = weak.lock();
        if (!state)
            return;
        QNetworkRequest request(withAuth(url, token));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        HostedReply::prepare(request, state->limits);
        HostedReply::collect(state->network->put(request, body), state->limits,
                             [path](const HostedReplyResult &reply) {
            if (!reply.failure.isEmpty() || reply.status != 200)
                qCWarning(lcDatabase).noquote() << "Database write of" << databasePathText(path)
                                                << "failed:" << failureText(reply);
        });
    });
}
