/*
 * Reads one QNetworkReply into memory within a byte cap, an idle timeout and an optional deadline,
 * and reports its status, body and content type, or a failure reason, once. The reply's handlers
 * share one Collecting record. readyRead and finished drain bytes into it, while an oversize
 * Content-Length or a late timer gives up. Giving up aborts the reply, so every path ends in the
 * finished handler, which stops the timer and schedules the reply's deletion.
 */
#include "components/net/HostedReply.h"

#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// State of one collection, held by the reply's handlers and freed when the deleted reply drops
// them; a non-empty failure means this side aborted and the body no longer grows.
struct Collecting {
    QNetworkReply *reply = nullptr;
    HostedReplyLimits limits;
    std::function<void(const HostedReplyResult &)> done;
    QByteArray body;
    QString failure; // set when this side gave up (size, deadline)
    std::shared_ptr<NSTimer> deadline; // main thread
    QTimer *realDeadline = nullptr;    // other threads; a child of the reply
    bool finished = false;
};

QString networkErrorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

QString tooLarge(const HostedReplyLimits &limits)
{
    return QStringLiteral("reply larger than %1 bytes").arg(limits.maxBytes);
}

void giveUp(const std::shared_ptr<Collecting> &c, const QString &why)
{
    // The first reason wins, and a reply that has finished is not aborted again.
    if (c->finished || !c->failure.isEmpty())
        return;
    c->failure = why;
    c->body.clear();
    c->reply->abort(); // emits finished
}

// Takes what has arrived; reading a reply that is no longer open would only warn.
void drain(const std::shared_ptr<Collecting> &c)
{
    if (!c->failure.isEmpty() || !c->reply->isOpen())
        return;
    const qint64 available = c->reply->bytesAvailable();
    if (available <= 0)
        return;
    // Checked before reading: with a cap of 1000, 900 bytes held and 200 available, 1100 exceeds
    // it and none of the 200 is kept.
    if (c->body.size() + available > c->limits.maxBytes) {
        giveUp(c, tooLarge(c->limits));
        return;
    }
    c->body.append(c->reply->read(available));
}

} // namespace

namespace HostedReply {

void prepare(QNetworkRequest &request, const HostedReplyLimits &limits)
{
    // Qt takes milliseconds, so the default 30 s becomes 30000.
    request.setTransferTimeout(int(limits.idleSeconds * 1000));
}

void collect(QNetworkReply *reply, const HostedReplyLimits &limits,
             std::function<void(const HostedReplyResult &)> done)
{
    reply->setReadBufferSize(kReadBufferBytes);
    auto c = std::make_shared<Collecting>();
    c->reply = reply;
    c->limits = limits;
    c->done = std::move(done);
    std::weak_ptr<Collecting> weak = c;
    const auto late = [weak] {
        if (const auto c = weak.lock())
            giveUp(c, QStringLiteral("no complete reply within %1 s").arg(c->limits.deadlineSeconds));
    };
    const bool mainThread = reply->thread() == QCoreApplication::instance()->thread();
    // The NSTimer runs on the main run loop; on other threads a single-shot QTimer parented to the
    // reply is used, and it goes away with the reply.
    if (limits.deadlineSeconds > 0 && mainThread) {
        c->deadline = NSTimer::scheduledTimerWithTimeInterval(limits.deadlineSeconds, false,
                                                              [late](NSTimer &) { late(); });
    } else if (limits.deadlineSeconds > 0) {
        c->realDeadline = new QTimer(reply);
        c->realDeadline->setSingleShot(true);
        QObject::connect(c->realDeadline, &QTimer::timeout, reply, late);
        c->realDeadline->start(int(limits.deadlineSeconds * 1000));
    }
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [c] {
        bool known = false;
        // Only an announced length is judged here; without the header, the counting in drain
        // catches an oversize body.
        const qint64 length = c->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > c->limits.maxBytes)
            giveUp(c, tooLarge(c->limits));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [c] { drain(c); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [c] {
        if (c->finished)
            return;
        drain(c);
        c->finished = true;
        if (c->deadline)
            c->deadline->invalidate();
        if (c->realDeadline)
            c->realDeadline->stop();
        // Deletion is deferred, so the reply can still be read below.
        c->reply->deleteLater();
        HostedReplyResult result;
        result.status = c->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.failure = c->failure;
        // A body cut short or a stall is a network error even after a "200" status line.
        if (result.failure.isEmpty() && c->reply->error() != QNetworkReply::NoError
            && (result.status == 0 || c->reply->error() < QNetworkReply::ContentAccessDenied))
            result.failure = networkErrorName(c->reply->error());
        if (result.failure.isEmpty()) {
            result.body = std::move(c->body);
            result.contentType = c->reply->rawHeader("Content-Type");
        } else {
            // A failed result carries status 0, so a status left over from the reply never looks
            // like success.
            result.status = 0;
        }
        // Taken out before the call, so done runs at most once and its captures are released when
        // it returns.
        auto done = std::move(c->done);
        done(result);
    });
}

} // namespace HostedReply
