#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A loopback HTTP server that answers each path with raw bytes, or not at all (a device that
// hangs), or trickles a chunked body that never ends, so tests can send what a hostile or slow
// renderer would. Every request is kept whole (head and body), as it came over the wire.
class RawHttpServer : public QTcpServer {
public:
    RawHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    static QByteArray ok(const QByteArray &body, const QByteArray &type = "text/xml")
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    // The paths' answers: bytes sent as they are, or none (a null array) to hang.
    std::map<QByteArray, QByteArray> replies;
    // Paths answered with "200 OK" and 512-byte chunks every few milliseconds, for ever.
    std::map<QByteArray, bool> trickles;
    // When set, answers every request first: (path, whole request) -> bytes, or null to hang.
    std::function<QByteArray(const QByteArray &path, const QByteArray &request)> answer;
    std::map<QByteArray, int> hits;
    std::vector<QByteArray> requests;

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            const QByteArray request = buffer->left(end + 4 + length);
            buffer->remove(0, request.size());
            const QByteArray path = request.split(' ').value(1);
            ++hits[path];
            requests.push_back(request);
            if (trickles.count(path))
                return trickle(socket);
            QByteArray reply = answer ? answer(path, request) : QByteArray();
            if (!answer) {
                auto it = replies.find(path);
                if (it != replies.end())
                    reply = it->second;
            }
            if (reply.isNull())
                return; // never answers
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }
    static void trickle(QTcpSocket *socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("200\r\n" + QByteArray(512, '<') + "\r\n"); });
        timer->start(2);
    }
};
