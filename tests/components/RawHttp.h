#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

// Talks HTTP over a bare socket, so tests see the bytes on the wire.
namespace RawHttp {
// Sends request and returns everything that comes back until the server closes or goes quiet.
inline QByteArray exchange(quint16 port, const QByteArray &request, int quietMilliseconds = 300)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "(no connection)";
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(quietMilliseconds))
        reply += socket.readAll();
    return reply + socket.readAll();
}

struct Reply {
    QByteArray statusLine;
    QByteArray head; // status line and fields, each line ending in CRLF
    QByteArray body;
    int status() const { return statusLine.mid(9, 3).toInt(); }
    // A field's value ("" when absent).
    QByteArray field(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.first(colon).trimmed().toLower() == name.toLower())
                return line.sliced(colon + 1).trimmed();
        }
        return {};
    }
};

inline Reply parse(const QByteArray &bytes)
{
    Reply reply;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    reply.head = end < 0 ? bytes : bytes.first(end + 2);
    reply.body = end < 0 ? QByteArray() : bytes.sliced(end + 4);
    reply.statusLine = bytes.first(qMax<qsizetype>(0, bytes.indexOf("\r\n")));
    return reply;
}

inline Reply get(quint16 port, const QByteArray &target, const QByteArray &fields = {},
                 const QByteArray &method = "GET")
{
    return parse(exchange(port, method + ' ' + target + " HTTP/1.1\r\nHost: test\r\n" + fields
                                    + "Connection: close\r\n\r\n"));
}
} // namespace RawHttp
