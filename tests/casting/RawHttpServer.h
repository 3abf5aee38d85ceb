#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>

// A loopback HTTP server that answers each path with raw bytes, or not at all (a device that
// hangs), so tests can send what a hostile or slow renderer would.
class RawHttpServer : public QTcpServer {
public:
    RawHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    const int end = request_.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray path = request_.split(' ').value(1);
                    request_.clear();
                    ++hits[path];
                    auto it = replies.find(path);
                    if (it == replies.end() || it->second.isNull())
                        return; // never answers
                    socket->write(it->second);
                    socket->disconnectFromHost();
                });
            }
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
    std::map<QByteArray, QByteArray> replies;
    std::map<QByteArray, int> hits;

private:
    QByteArray request_;
};
