#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

// A page server on 127.0.0.1 (ephemeral port) for resolution tests: each path answers with a
// fixed reply, a redirect, a page of a given size or nothing at all. It runs on the main thread,
// so the test's waits serve it. Requested paths are recorded in order.
class PageServer final : public QObject {
public:
    struct Reply {
        QByteArray status = "200 OK";
        QByteArray contentType = "text/html";
        QByteArray body;
        QByteArray location;   // a redirect when set
        bool hang = false;     // accept, read, never answer
        bool sendLength = true;
        int delayMs = 0;
    };

    static Reply ok(const QByteArray &body, const QByteArray &contentType = "text/html")
    {
        Reply r;
        r.body = body;
        r.contentType = contentType;
        return r;
    }
    static Reply status(const QByteArray &status, const QByteArray &location = {})
    {
        Reply r;
        r.status = status;
        r.location = location;
        return r;
    }
    static Reply withoutLength(const QByteArray &body)
    {
        Reply r = ok(body);
        r.sendLength = false;
        return r;
    }
    static Reply hanging()
    {
        Reply r;
        r.hang = true;
        return r;
    }

    PageServer();
    void route(const QByteArray &path, const Reply &reply) { routes_[path] = reply; }
    void page(const QByteArray &path, const QByteArray &html) { route(path, ok(html)); }
    QString url(const QByteArray &path) const;
    const QStringList &requested() const { return requested_; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer server_;
    QMap<QByteArray, Reply> routes_;
    QStringList requested_;
};
