#pragma once

#include "components/playlist/M3UPlaylist.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>

// Fetches a playlist and parses it off the main thread. http and https go over the network;
// file links only inside the sample folder (see isAllowedLocalURL); any other link, a failed
// fetch, a reply over the size cap or one that takes longer than the timeout give an empty
// playlist. Nothing is printed.
class PlaylistLoader final {
public:
    struct Limits {
        qint64 maxBytes = 256LL * 1024 * 1024;
        int timeoutMilliseconds = 30000;
    };
    static Limits limits();
    // Tests shorten the timeout or the cap; a default Limits{} restores them.
    static void setLimitsForTesting(const Limits &limits);

    // Runs on the worker thread with the parsed playlist, before the completion.
    using Prepare = std::function<void(const M3UMediaPlaylist &)>;
    using Completion = std::function<void(std::shared_ptr<M3UMediaPlaylist>)>;
    // Fetches and parses on a worker thread, calls prepare there, then done on the main thread.
    static void load(const QUrl &url, Prepare prepare, Completion done);

    // Blocking; any thread. The bytes of the link, or empty.
    static QByteArray fetch(const QUrl &url, const Limits &limits);
};
