/*
 * Fetches a page's bytes over http(s) or from a local file, within the time, size and redirect
 * limits, then decodes them to text and reports one result through the completion. load() creates
 * the loader as a shared pointer and starts it; every asynchronous callback holds only a weak
 * pointer, so destroying the loader cancels it. All endings meet in deliver(), which done_ lets
 * run only once. fail() drops the network reply and delivers an error, and finishBytes() hands
 * decoding to a pool thread.
 */
#include "platform/foundation/PageLoader.h"

#include "platform/foundation/PageText.h"
#include "platform/foundation/RunLoop.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QNetworkAccessManager &network()
{
    // Main thread only; lives for the process, as the replies it hands out may.
    static auto *manager = new QNetworkAccessManager();
    return *manager;
}

// Compares the scheme case-insensitively. It is used both for the requested URL and for each
// redirect target.
bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

// start() needs weak_from_this(), which yields an empty pointer until a shared_ptr owns the
// object, so it cannot be called from the constructor.
std::shared_ptr<PageLoader> PageLoader::load(const QUrl &url, const Limits &limits, Completion completion)
{
    std::shared_ptr<PageLoader> loader(new PageLoader(url, limits, std::move(completion)));
    loader->start();
    return loader;
}

PageLoader::PageLoader(const QUrl &url, const Limits &limits, Completion completion)
    : url_(url), limits_(limits), completion_(std::move(completion))
{
}

PageLoader::~PageLoader()
{
    // After destruction, pending callbacks find the weak pointer expired, and the reply is
    // aborted.
    cancel();
}

void PageLoader::cancel()
{
    // Setting done_ first makes any later fail(), finishBytes() or deliver() do nothing. The
    // completion is dropped without being called.
    done_ = true;
    completion_ = nullptr;
    dropReply();
    if (timeout_) {
        timeout_->invalidate();
        timeout_.reset();
    }
}

void PageLoader::dropReply()
{
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    // reply_ is cleared before the abort, so handlers that compare self->reply_ with their reply
    // ignore any signal still arriving.
    reply_ = nullptr;
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    // Not from inside the reply's own signal: it may still be delivering it.
    QMetaObject::invokeMethod(reply, [reply] {
        reply->abort();
        reply->deleteLater();
    }, Qt::QueuedConnection);
}

void PageLoader::start()
{
    std::weak_ptr<PageLoader> weak = weak_from_this();
    // Whichever comes first wins: the timeout calls fail(), which does nothing once the load is
    // done.
    timeout_ = NSTimer::scheduledTimerWithTimeInterval(limits_.timeoutSeconds, false, [weak](NSTimer &) {
        if (auto self = weak.lock())
            self->fail(QStringLiteral("timed out"));
    });
    if (isWeb(url_))
        startNetwork();
    else if (url_.isLocalFile())
        startFile();
    else
        NSRunLoop::dispatchMain([weak] {
            if (auto self = weak.lock())
                self->fail(QStringLiteral("unsupported scheme"));
        });
}

void PageLoader::startNetwork()
{
    QNetworkRequest request(url_);
    // Redirects are checked one by one: only to http or https, and only so many.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // Under UserVerifiedRedirectPolicy a redirect is followed only when redirectAllowed is emitted
    // by the redirected handler below.
    request.setMaximumRedirectsAllowed(limits_.maxRedirects);
    reply_ = network().get(request);
    std::weak_ptr<PageLoader> weak = weak_from_this();
    QNetworkReply *reply = reply_;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [weak, reply](const QUrl &to) {
        auto self = weak.lock();
        // Signals from a reply that has already been dropped are ignored.
        if (!self || self->reply_ != reply)
            return;
        if (isWeb(to))
            emit reply->redirectAllowed();
        else
            self->fail(QStringLiteral("redirect to ") + to.scheme());
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, reply] {
        auto self = weak.lock();
        if (!self || self->reply_ != reply)
            return;
        // Rejects early from the header: with maxBytes 1000, a declared length of 5000 fails
        // before any body arrives. Without the header, the readyRead check below applies.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > self->limits_.maxBytes)
            self->fail(QStringLiteral("page too large"));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak, reply] {
        auto self = weak.lock();
        if (!self || self->reply_ != reply)
            return;
        // Size is checked after every chunk, so no more than maxBytes plus one chunk is ever held.
        self->received_ += reply->readAll();
        if (self->received_.size() > self->limits_.maxBytes)
            self->fail(QStringLiteral("page too large"));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [weak, reply] {
        auto self = weak.lock();
        if (!self || self->reply_ != reply)
            return;
        // The tail of the body may be unread when finished arrives. A transport error is reported
        // before the status, and a status such as 304 fails as "HTTP status 304".
        self->received_ += reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            self->fail(reply->errorString());
            return;
        }
        if (status < 200 || status >= 300) {
            self->fail(QStringLiteral("HTTP status ") + QString::number(status));
            return;
        }
        if (self->received_.size() > self->limits_.maxBytes) {
            self->fail(QStringLiteral("page too large"));
            return;
        }
        // The header is taken before the reply is handed to dropReply(), which schedules its
        // deletion.
        const QByteArray contentType = reply->rawHeader("Content-Type");
        self->dropReply();
        // std::exchange leaves received_ empty.
        self->finishBytes(std::exchange(self->received_, {}), contentType);
    });
}

void PageLoader::startFile()
{
    std::weak_ptr<PageLoader> weak = weak_from_this();
    const QString path = url_.toLocalFile();
    // The path and the cap are copied into the task, so the pool thread reaches the loader only
    // through the weak pointer.
    const qint64 cap = limits_.maxBytes;
    (void)QtConcurrent::run([weak, path, cap] {
        QFile file(path);
        Result failed;
        QByteArray bytes;
        if (!file.open(QIODevice::ReadOnly))
            failed.error = file.errorString();
        else if (file.size() > cap)
            failed.error = QStringLiteral("page too large");
        else
            bytes = file.read(cap + 1);
        if (failed.error.isEmpty() && bytes.size() > cap)
            failed.error = QStringLiteral("page too large");
        // The result goes back through dispatchMain, where the loader may already be gone.
        NSRunLoop::dispatchMain([weak, failed, bytes] {
            auto self = weak.lock();
            if (!self)
                return;
            if (!failed.error.isEmpty())
                self->fail(failed.error);
            else
                self->finishBytes(bytes, {});
        });
    });
}

void PageLoader::finishBytes(const QByteArray &bytes, const QByteArray &contentType)
{
    // A timeout, failure or cancel may already have ended the load.
    if (done_)
        return;
    // Decoding a large page takes longer than a frame: it runs on a pool thread.
    std::weak_ptr<PageLoader> weak = weak_from_this();
    (void)QtConcurrent::run([weak, bytes, contentType] {
        Result result{true, PageText::decode(bytes, contentType), {}};
        NSRunLoop::dispatchMain([weak, result = std::move(result)] {
            // The timeout stays armed while decoding runs; if it fires first, deliver() drops this
            // result.
            if (auto self = weak.lock())
                self->deliver(result);
        });
    });
}

void PageLoader::fail(const QString &error)
{
    if (done_)
        return;
    // The reply is dropped so that it raises no further signals.
    dropReply();
    deliver({false, {}, error});
}

void PageLoader::deliver(const Result &result)
{
    if (done_)
        return;
    // done_ is set, and the completion moved to a local, before the call. A completion that
    // cancels or destroys the loader therefore neither runs twice nor destroys the function that
    // is running.
    done_ = true;
    if (timeout_) {
        timeout_->invalidate();
        timeout_.reset();
    }
    auto completion = std::exchange(completion_, nullptr);
    if (completion)
        completion(result);
}
