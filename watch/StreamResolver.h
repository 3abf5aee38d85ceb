#pragma once

#include "platform/foundation/LinkDetector.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class PageLoader;

// What a resolution looks for: a stream to watch (".m3u8" or ".mp4") or a file to download
// (".mp4" only).
enum class StreamPurpose { play, download };

// Turns a title's page links into a stream: loads the pages one after another in the given
// order, runs the link detector over each and takes the first link of the first page that names
// a stream. Each link tried is written to the console first; links that are no URL are skipped
// silently, links to excluded hosts after their line. The pages load and are searched off the
// main thread (never on Qt's global pool); the search ends at the first accepted link (later
// pages are never fetched), when the links run out, or at cancel(), which also stops a search
// under way.
class StreamResolver final : public std::enable_shared_from_this<StreamResolver> {
public:
    using Found = std::function<void(const QString &page, NSRange range)>;

    static std::shared_ptr<StreamResolver> start(const QStringList &links, StreamPurpose purpose,
                                                 Found found);
    ~StreamResolver();
    void cancel();
    bool isFinished() const { return finished_; }

    // The two video hosts whose pages never hold a stream of their own.
    static const QStringList &excludedHosts();
    static bool isExcluded(const QString &link);
    static bool accepts(StreamPurpose purpose, const QString &linkText);
    // Pages are fetched over http and https only, and from the bundled sample's own files.
    static bool mayFetch(const QString &link);
    // The first accepted link of a page, if any; none when *stop is set meanwhile.
    static std::optional<NSRange> firstAccepted(const QString &page, StreamPurpose purpose,
                                                const std::atomic<bool> *stop = nullptr);

private:
    StreamResolver(const QStringList &links, StreamPurpose purpose, Found found);
    void next();
    void searchPage(const QString &page);

    QStringList links_;
    qsizetype index_ = 0;
    StreamPurpose purpose_;
    Found found_;
    std::shared_ptr<PageLoader> loader_;
    // Set by cancel(); the page search on the worker thread looks at it as it goes.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    bool finished_ = false;
};
