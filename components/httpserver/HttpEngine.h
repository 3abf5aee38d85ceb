#pragma once

#include "components/httpserver/HttpRequestHead.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

// What a handler answers: the bytes of the reply (status line, header fields and any body held
// in memory) and, optionally, a part of an open file sent after them. The engine closes the file.
struct HttpReply {
    QByteArray bytes;
    int file = -1;
    qint64 fileOffset = 0;
    qint64 fileLength = 0;
    bool close = false; // close the connection once the reply is written
};

struct HttpRequest {
    const HttpRequestHead &head;
    int socket; // the connection, for the address it reached
    // The local address the client's connection reached (IPv4-mapped addresses as IPv4).
    QHostAddress localAddress() const;
    // The client's address, likewise.
    QHostAddress peerAddress() const;
};

// A small HTTP/1.1 server on a thread of its own, built on epoll: one thread serves every
// connection, each reply goes out in one write (and, for files, sendfile), and memory per
// connection is bounded by the request head's limit, since request bodies are never read.
// Request heads are checked (HttpRequestHead); bad ones get their status and the connection
// closes. A connection must finish a request within the idle time of opening or of its last
// reply, and a reply that stops moving for that long is dropped.
class HttpEngine final {
public:
    using Handler = std::function<void(const HttpRequest &, HttpReply &)>;
    explicit HttpEngine(Handler handler);
    ~HttpEngine();
    HttpEngine(const HttpEngine &) = delete;
    HttpEngine &operator=(const HttpEngine &) = delete;

    // QHostAddress::Any listens on IPv4 and IPv6 (falling back to IPv4 alone where there is no
    // IPv6). Port 0 picks a free one. On failure *error gets errno and *reason a sentence.
    bool listen(const QHostAddress &address, quint16 port, int *error, QString *reason);
    void stop();
    quint16 port() const;
    void setIdleTimeoutMilliseconds(int milliseconds);

    static constexpr int kMaxConnections = 4096;

    // Tests that cannot see the client (a TV) see each request it makes: the path and the
    // client's address, on the server's thread, before the handler. Empty: none (the default).
    using RequestObserver = std::function<void(const QByteArray &path, const QHostAddress &peer)>;
    static void setRequestObserverForTesting(RequestObserver observer);

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
    Handler handler_;
    int idleMilliseconds_ = 10000;
};
