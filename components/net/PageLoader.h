#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class NSTimer;

// Loads one page as text without blocking the main thread: http and https through the network
// (on a thread of its own, so not even the page's bytes pass through the main thread, read within
// the cap as HostedReply reads), file URLs from disk. The completion runs once, on the main
// thread, with the text (decoded as PageText gives) or with an error; never after cancel() or
// after the loader is gone. A load that fails, times out or is cancelled closes its connection.
// The caller decides which URLs may be loaded at all; redirects go only to http and https.
class PageLoader final : public std::enable_shared_from_this<PageLoader> {
public:
    struct Limits {
        double timeoutSeconds = 15.0; // on the run loop's clock, from the start to the last byte
        qint64 maxBytes = 8 * 1024 * 1024;
        int maxRedirects = 5;
    };
    struct Result {
        bool ok = false;
        QString text;
        QString error;
    };
    using Completion = std::function<void(const Result &)>;

    static std::shared_ptr<PageLoader> load(const QUrl &url, Completion completion)
    {
        return load(url, Limits{}, std::move(completion));
    }
    static std::shared_ptr<PageLoader> load(const QUrl &url, const Limits &limits, Completion completion);

    ~PageLoader();
    void cancel();
    const QUrl &url() const { return url_; }

    struct NetworkJob; // the network thread's side of one load

private:
    PageLoader(const QUrl &url, const Limits &limits, Completion completion);
    void start();
    void startNetwork();
    void startFile();
    void fail(const QString &error);
    void deliver(const Result &result);
    void stopNetwork();

    QUrl url_;
    Limits limits_;
    Completion completion_;
    std::shared_ptr<NetworkJob> job_;
    std::shared_ptr<NSTimer> timeout_;
    bool done_ = false;
};
