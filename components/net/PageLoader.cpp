#include "components/net/PageLoader.h"

#include "components/net/HostedReply.h"
#include "components/net/NetWorkers.h"
#include "platform/foundation/PageText.h"
#include "platform/foundation/RunLoop.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadPool>

// Lives on the network thread; the main thread only sets `cancelled`.
struct PageLoader::NetworkJob {
    std::atomic<bool> cancelled{false};
    QNetworkReply *reply = nullptr; // network thread only
};

namespace {

// The thread that page loads run on: receiving a large page touches every byte of it, which on
// the main thread costs frames. It lives as long as the process (never stopped, never destroyed).
QObject *networkContext()
{
    static QObject *context = [] {
        auto *thread = new QThread();
        thread->setObjectName(QStringLiteral("PageLoader"));
        thread->start();
        auto *object = new QObject();
        object->moveToThread(thread);
        return object;
    }();
    return context;
}

QNetworkAccessManager &networkManager()
{
    // Made on the network thread, on its first load.
    static auto *manager = new QNetworkAccessManager();
    return *manager;
}

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

using Job = std::shared_ptr<PageLoader::NetworkJob>;

// Network thread: closes the job's connection if it is still open. The reply then finishes as
// any aborted one does (its end is ignored, the job being cancelled) and is deleted. Its signals
// must not be cut before: Qt's own link from the reply to the connection is one of them, and
// an abort that cannot reach the connection leaves it open.
void endJob(const Job &job)
{
    if (QNetworkReply *reply = std::exchange(job->reply, nullptr))
        reply->abort();
}

} // namespace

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
    cancel();
}

void PageLoader::cancel()
{
    done_ = true;
    completion_ = nullptr;
    stopNetwork();
    if (timeout_) {
        timeout_->invalidate();
        timeout_.reset();
    }
}

void PageLoader::stopNetwork()
{
    Job job = std::exchange(job_, nullptr);
    if (!job)
        return;
    job->cancelled = true;
    QMetaObject::invokeMethod(networkContext(), [job] { endJob(job); }, Qt::QueuedConnection);
}

void PageLoader::start()
{
    std::weak_ptr<PageLoader> weak = weak_from_this();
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
    auto job = std::make_shared<NetworkJob>();
    job_ = job;
    const std::weak_ptr<PageLoader> weak = weak_from_this();
    const QUrl url = url_;
    const Limits limits = limits_;
    // Runs on the main thread, posted from the network thread.
    const auto deliver = [](const std::weak_ptr<PageLoader> &loader, const Result &result) {
        NSRunLoop::dispatchMain([loader, result] {
            if (auto self = loader.lock())
                self->deliver(result);
        });
    };
    QMetaObject::invokeMethod(networkContext(), [job, weak, url, limits, deliver] {
        if (job->cancelled)
            return;
        QNetworkRequest request(url);
        // Redirects are checked one by one: only to http or https, and only so many.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(limits.maxRedirects);
        // The whole load's deadline is the loader's own, on the main run loop's clock.
        const HostedReplyLimits bounds{limits.maxBytes, limits.timeoutSeconds, 0};
        HostedReply::prepare(request, bounds);
        QNetworkReply *reply = networkManager().get(request);
        job->reply = reply;
        auto refused = std::make_shared<QString>();
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl &to) {
            if (isWeb(to)) {
                emit reply->redirectAllowed();
            } else {
                *refused = QStringLiteral("redirect to ") + to.scheme();
                // Not from inside the reply's own signal.
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            }
        });
        HostedReply::collect(reply, bounds, [job, weak, refused, deliver](const HostedReplyResult &reply) {
            job->reply = nullptr; // deleted by collect
            if (job->cancelled)
                return;
            Result result;
            if (!refused->isEmpty())
                result.error = *refused;
            else if (!reply.failure.isEmpty())
                result.error = reply.failure;
            else if (reply.status < 200 || reply.status >= 300)
                result.error = QStringLiteral("HTTP status ") + QString::number(reply.status);
            else
                result = {true, PageText::decode(reply.body, reply.contentType), {}};
            deliver(weak, result);
        });
    }, Qt::QueuedConnection);
}

void PageLoader::startFile()
{
    std::weak_ptr<PageLoader> weak = weak_from_this();
    const QString path = url_.toLocalFile();
    const qint64 cap = limits_.maxBytes;
    NetWorkers::pool().start([weak, path, cap] {
        QFile file(path);
        Result result;
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = file.errorString();
        } else {
            const QByteArray bytes = file.size() > cap ? QByteArray() : file.read(cap + 1);
            if (file.size() > cap || bytes.size() > cap)
                result.error = QStringLiteral("page too large");
            else
                result = {true, PageText::decode(bytes), {}};
        }
        NSRunLoop::dispatchMain([weak, result] {
            if (auto self = weak.lock())
                self->deliver(result);
        });
    });
}

void PageLoader::fail(const QString &error)
{
    if (done_)
        return;
    stopNetwork();
    deliver({false, {}, error});
}

void PageLoader::deliver(const Result &result)
{
    if (done_)
        return;
    done_ = true;
    job_.reset();
    if (timeout_) {
        timeout_->invalidate();
        timeout_.reset();
    }
    auto completion = std::exchange(completion_, nullptr);
    if (completion)
        completion(result);
}
