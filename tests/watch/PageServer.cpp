#include "PageServer.h"

#include <QTcpSocket>
#include <QTimer>

PageServer::PageServer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString PageServer::url(const QByteArray &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromLatin1(path));
}

void PageServer::serve(QTcpSocket *socket)
{
    // Peeks rather than reads, so a head split across readyRead calls builds up until the blank
    // line arrives.
    const QByteArray request = socket->peek(65536);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->readAll();
    const QByteArray path = request.split(' ').value(1);
    requested_ << QString::fromLatin1(path);
    const Reply reply = routes_.value(path, status("404 Not Found"));
    if (reply.hang)
        return;
    QByteArray head = "HTTP/1.1 " + reply.status + "\r\nContent-Type: " + reply.contentType + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    if (reply.sendLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // Head and body are copied in, so a delayed send still has them. With the socket as the
    // timer's context, a socket destroyed first cancels the send.
    auto send = [socket, head, body = reply.body] {
        socket->write(head);
        socket->write(body);
        socket->disconnectFromHost();
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}
