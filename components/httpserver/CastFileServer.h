#pragma once

#include <QHostAddress>
#include <QString>

#include <memory>

// Serves what the app casts from this machine as http URLs a TV can open: the files of the
// sample folder (only those isAllowedLocalURL allows: "..", encoded escapes, absolute paths and
// symbolic links out of the folder are refused) and the bundled resources handed out by
// urlForResource (the splash image and icon), with byte ranges, HEAD and the right Content-Type.
// Files are streamed (sendfile), never read whole.
//
// It has a listener of its own, on port 9081 (or a free port when that one is taken), started on
// first use and kept for the life of the app on its own thread. The live-TV screen's server on
// 9080 is made anew at each appearance and let go (stopped) with the screen's previous server,
// so it cannot carry routes that must outlive it, and a TV's ranged reads of a film must not
// hold that port against the screen's next start.
//
// Routes: "/sample/<path under the sample folder>", "/bundle/<resource path without ':/'>".
class CastFileServer final {
public:
    static CastFileServer &shared();

    // The http URL of a local file (a path or a file:// URL) that isAllowedLocalURL allows, with
    // localAddress as host: the address of this machine's interface that reaches the peer that
    // is to open it. Empty when the file is not allowed or the server could not start.
    QString urlForLocalFile(const QString &pathOrFileUrl, const QHostAddress &localAddress);
    // The http URL of a bundled resource (":/..."), which is served from then on. Empty when there
    // is no such resource or the server could not start.
    QString urlForResource(const QString &resourcePath, const QHostAddress &localAddress);
    // 0 when the server could not start.
    quint16 port() const;

    static constexpr quint16 kPreferredPort = 9081;

    ~CastFileServer();
    CastFileServer(const CastFileServer &) = delete;
    CastFileServer &operator=(const CastFileServer &) = delete;

private:
    CastFileServer();
    struct Impl;
    std::unique_ptr<Impl> d;
};
