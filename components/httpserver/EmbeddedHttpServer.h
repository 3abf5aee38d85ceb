#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <memory>

class NSError;

// A small HTTP/1.1 server on a thread of its own (HttpEngine). Each route shares one file from
// disk; every request checks the file (one stat) and reads it again when it changed, so a reply
// always holds what the file held at that moment (writers replace the file atomically). GET and
// HEAD of a route get the file; another method on a route gets 405, another path 404, a request
// that cannot be read 400, one with a body 413, a head over the limits 414/431; a connection that
// stays idle or sends its request too slowly is closed. Letting the server go stops it.
class EmbeddedHttpServer final {
public:
    enum class FileReply {
        asIs,
        // A file holding one absolute http(s) URL is answered with a redirect there (302,
        // Location), and one holding the file URL of a sample file (isAllowedLocalURL) with a
        // redirect to that file on the cast file server, at the address the client reached.
        // The body stays the file's text, for clients that do not follow redirects.
        redirectToLink,
    };

    EmbeddedHttpServer();
    ~EmbeddedHttpServer();
    EmbeddedHttpServer(const EmbeddedHttpServer &) = delete;
    EmbeddedHttpServer &operator=(const EmbeddedHttpServer &) = delete;

    // One route per path (exact match, query ignored); a later call for the same path replaces it.
    void shareFile(const QString &path, const QString &filePath, const QByteArray &contentType,
                   FileReply reply = FileReply::asIs);

    // Listens on every address (IPv4 and IPv6, or IPv4 only) at port; 0 picks a free port. False,
    // with the reason in *error, when the server cannot listen (the port is taken...).
    bool start(quint16 port, bool ipv4Only, NSError *error = nullptr);
    // Listens on one address (tests use 127.0.0.1).
    bool startOn(const QHostAddress &address, quint16 port, NSError *error = nullptr);
    void stop();

    bool isRunning() const;
    // The port listened on; 0 when not running.
    quint16 port() const;

    // How long a connection may stay without finishing a request (after it opened or after its
    // last reply was written) before it is closed.
    void setIdleTimeoutMilliseconds(int milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
