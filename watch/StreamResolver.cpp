/*
 * Drives a resolution as a chain on the main thread. next picks the next fetchable link and starts
 * a page load. The load's callback then either searches the page or calls next again, and
 * searchPage runs firstAccepted on a worker before it returns to the main thread. finished_ ends
 * the chain, and stop_ is the one flag shared with the worker, so cancel reaches both sides.
 * Callbacks hold the resolver only weakly, and dropping its last shared_ptr cancels everything
 * through the destructor.
 */
#include "watch/StreamResolver.h"

#include "components/net/LocalURL.h"
#include "components/net/NetWorkers.h"
#include "components/net/OpenableLink.h"
#include "components/net/PageLoader.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/RunLoop.h"

#include <QThreadPool>

std::shared_ptr<StreamResolver> StreamResolver::start(const QStringList &links, StreamPurpose purpose,
                                                      Found found)
{
    // Built with new because the constructor is private. next runs only once a shared_ptr owns the
    // resolver, since it calls weak_from_this.
    std::shared_ptr<StreamResolver> resolver(new StreamResolver(links, purpose, std::move(found)));
    resolver->next();
    return resolver;
}

StreamResolver::StreamResolver(const QStringList &links, StreamPurpose purpose, Found found)
    : links_(links), purpose_(purpose), found_(std::move(found))
{
}

StreamResolver::~StreamResolver()
{
    cancel();
}

void StreamResolver::cancel()
{
    // Clearing found_ means a result already on its way to the main thread is never delivered;
    // finished_ makes pending callbacks return at once.
    finished_ = true;
    found_ = nullptr;
    stop_->store(true);
    if (loader_) {
        loader_->cancel();
        loader_.reset();
    }
}

const QStringList &StreamResolver::excludedHosts()
{
    static const QStringList hosts{QStringLiteral("youtube.com"), QStringLiteral("youtu.be")};
    return hosts;
}

bool StreamResolver::isExcluded(const QString &link)
{
    // A link holding this text anywhere, in its host or its path, is excluded; the two hosts below
    // get the same substring test.
    if (link.contains(QLatin1String("google")))
        return true;
    for (const QString &host : excludedHosts())
        if (link.contains(host))
            return true;
    return false;
}

bool StreamResolver::accepts(StreamPurpose purpose, const QString &linkText)
{
    // These are substring tests: "x.mp4?token" is accepted for both purposes, a ".m3u8" link only
    // for play.
    if (linkText.contains(QLatin1String(".mp4")))
        return true;
    return purpose == StreamPurpose::play && linkText.contains(QLatin1String(".m3u8"));
}

bool StreamResolver::mayFetch(const QString &link)
{
    return isOpenableLink(link);
}

std::optional<NSRange> StreamResolver::firstAccepted(const QString &page, StreamPurpose purpose,
                                                     const std::atomic<bool> *stop)
{
    std::optional<NSRange> accepted;
    const bool whole = LinkDetector::enumerate(page, [&](NSRange range) {
        // Ranges that fall outside the page are skipped, not cut out.
        if (range.location < 0 || range.location + range.length > page.size())
            return true;
        const QString text = page.mid(range.location, range.length);
        if (!accepts(purpose, text))
            return true;
        // A page may point anywhere; of local files only the sample's own are played.
        if (QUrl(text).isLocalFile() && !isAllowedLocalURL(text))
            return true;
        accepted = range;
        // Returning false stops the detector at the first accepted link.
        return false;
    }, stop);
    // When enumerate reports an incomplete pass, any range found before that is dropped.
    return whole ? accepted : std::nullopt;
}

void StreamResolver::next()
{
    // index_ advances before each load, so a later call to next resumes after the link just tried.
    while (!finished_ && index_ < links_.size()) {
        const QString link = links_.at(index_++);
        if (!NSURL::URLWithString(link))
            continue;
        Console::print(link);
        // Excluded and unfetchable links have already been printed when they are skipped.
        if (isExcluded(link) || !mayFetch(link))
            continue;
        std::weak_ptr<StreamResolver> weak = weak_from_this();
        // loader_ is kept so cancel can stop the fetch. The callback holds the resolver weakly and
        // does nothing once the resolver is gone or finished.
        loader_ = PageLoader::load(QUrl(link), [weak](const PageLoader::Result &result) {
            auto self = weak.lock();
            if (!self || self->finished_)
                return;
            self->loader_.reset();
            if (result.ok)
                self->searchPage(result.text);
            else
                self->next();
        });
        return;
    }
    // The links ran out: the resolution ends without calling found.
    finished_ = true;
}

void StreamResolver::searchPage(const QString &page)
{
    // Detecting links in a large page takes longer than a frame: it runs on a worker thread,
    // and stops there when the resolution is cancelled.
    std::weak_ptr<StreamResolver> weak = weak_from_this();
    const StreamPurpose purpose = purpose_;
    // The page and the stop flag's shared_ptr are captured by value, so the worker keeps both
    // alive even if the resolver is destroyed meanwhile.
    NetWorkers::pool().start([weak, page, purpose, stop = stop_] {
        const std::optional<NSRange> range = firstAccepted(page, purpose, stop.get());
        // A cancel during the search posts nothing to the main thread.
        if (stop->load())
            return;
        NSRunLoop::dispatchMain([weak, page, range] {
            auto self = weak.lock();
            // Checked again on the main thread, because cancel may come between the worker's check
            // and this call.
            if (!self || self->finished_)
                return;
            if (!range) {
                self->next();
                return;
            }
            self->finished_ = true;
            // Taken out of found_ so it can fire at most once.
            auto found = std::exchange(self->found_, nullptr);
            if (found)
                found(page, *range);
        });
    });
}
