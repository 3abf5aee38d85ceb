/*
 * Watches the bytes a client sends before the HTTP server reads them. Each readyRead peeks the
 * socket's buffer and passes over any body still owed (bodyLeft_), then collects head bytes in
 * head_ until readHead can judge them. A bad head is drained and answered with 400 by reject(). A
 * chunked or closing request stops the watching, and the connection is dropped one event-loop turn
 * later. following_ is the shared switch: once it is false, nothing more is inspected.
 */
#include "components/httpserver/RequestGuard.h"

#include <QTcpSocket>
#include <QTimer>

#include <cstring>

namespace {
// Letters, digits and the listed punctuation; used for the method and for header names.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "GET /path HTTP/1.1"
bool goodRequestLine(QByteArrayView line, bool *http10)
{
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    // first <= 0 means there is no space or the line starts with one; last <= first + 1 means a
    // single space or an empty target. "GET / HTTP/1.1" gives first 3 and last 5, which passes;
    // "GET HTTP/1.1" gives first == last == 3 and fails.
    if (first <= 0 || last <= first + 1)
        return false;
    for (qsizetype i = 0; i < first; ++i)
        if (!isTokenChar(line[i]))
            return false;
    // Spaces are excluded here too, so "GET /a b HTTP/1.1" fails.
    for (qsizetype i = first + 1; i < last; ++i)
        if (uchar(line[i]) <= 0x20 || uchar(line[i]) == 0x7f)
            return false;
    const QByteArrayView version = line.sliced(last + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return false;
    *http10 = version == "HTTP/1.0";
    return true;
}
} // namespace

RequestGuard::Head RequestGuard::readHead(const char *bytes, qsizetype size)
{
    Head head;
    const QByteArrayView all(bytes, size);
    qsizetype pos = 0;
    // Blank lines before a request are allowed.
    while (pos < size && (bytes[pos] == '\r' || bytes[pos] == '\n'))
        ++pos;
    bool http10 = false;
    bool keepAlive = false;
    bool sawClose = false;
    bool firstLine = true;
    while (true) {
        const qsizetype newline = all.indexOf('\n', pos);
        if (newline < 0) {
            // No line end yet: more bytes may complete the line, unless the buffer is already past
            // the limit.
            head.verdict = size > kMaxHeadBytes ? Verdict::bad : Verdict::incomplete;
            return head;
        }
        QByteArrayView line = all.sliced(pos, newline - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = newline + 1;
        // pos counts from the start of bytes, leading blank lines included.
        if (pos > kMaxHeadBytes) {
            head.verdict = Verdict::bad;
            return head;
        }
        if (firstLine) {
            if (!goodRequestLine(line, &http10)) {
                head.verdict = Verdict::bad;
                return head;
            }
            firstLine = false;
            continue;
        }
        // The blank line ends the head; pos is already past it, so head.length includes it.
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // Also rejects an empty name, as in ": x".
        if (colon <= 0) {
            head.verdict = Verdict::bad;
            return head;
        }
        const QByteArrayView name = line.first(colon);
        for (char c : name)
            if (!isTokenChar(c)) {
                head.verdict = Verdict::bad;
                return head;
            }
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (equalsIgnoringCase(name, "Content-Length")) {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (!ok || length < 0) {
                head.verdict = Verdict::bad;
                return head;
            }
            // With repeated Content-Length lines, the last one read is kept.
            head.bodyLength = length;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            head.chunked = true;
        } else if (equalsIgnoringCase(name, "Connection")) {
            // Both flags add up over repeated Connection lines. "close" matches anywhere in the
            // value, but "keep-alive" must be the whole value.
            sawClose = sawClose || value.contains("close") || value.contains("Close");
            keepAlive = keepAlive || equalsIgnoringCase(value, "keep-alive");
        }
    }
    head.verdict = Verdict::good;
    head.length = pos;
    // For example, HTTP/1.0 with no Connection line gives closes true.
    head.closes = sawClose || (http10 && !keepAlive);
    return head;
}

// With the socket as parent, the guard is deleted along with it.
RequestGuard::RequestGuard(QTcpSocket *socket) : QObject(socket), socket_(socket)
{
    // Connected before the HTTP server takes the socket, so this sees each chunk first.
    connect(socket, &QTcpSocket::readyRead, this, &RequestGuard::onReadyRead);
}

void RequestGuard::onReadyRead()
{
    if (!following_)
        return;
    // The bytes are peeked, not read, so they stay for the server's handler, which runs after this
    // one.
    const QByteArray fresh = socket_->peek(socket_->bytesAvailable());
    qsizetype pos = 0;
    while (pos < fresh.size()) {
        if (bodyLeft_ > 0) {
            // Body bytes are passed over unparsed: with bodyLeft_ 10 and 4 fresh bytes, 4 are
            // skipped and 6 are still owed.
            const qint64 skip = std::min<qint64>(bodyLeft_, fresh.size() - pos);
            bodyLeft_ -= skip;
            pos += qsizetype(skip);
            continue;
        }
        // head_ never holds more than kMaxHeadBytes + 1 bytes, so a head that is too long crosses
        // the limit and readHead calls it bad.
        const qsizetype take = std::min<qsizetype>(fresh.size() - pos, kMaxHeadBytes + 1 - head_.size());
        head_.append(fresh.constData() + pos, take);
        const Head head = readHead(head_.constData(), head_.size());
        if (head.verdict == Verdict::bad)
            return reject();
        if (head.verdict == Verdict::incomplete) {
            pos += take;
            continue;
        }
        // The head ends inside what was just appended.
        pos += take - (head_.size() - head.length);
        head_.clear();
        bodyLeft_ = head.bodyLength;
        if (head.chunked || head.closes) {
            // Chunked bodies are not followed; either way the connection ends after this reply,
            // which the server writes while handling this same chunk.
            following_ = false;
            // Deferred so that the server first writes its reply; the socket as context drops the
            // call if the socket is gone.
            QTimer::singleShot(0, socket_, [socket = socket_] { socket->disconnectFromHost(); });
            return;
        }
    }
}

void RequestGuard::reject()
{
    following_ = false;
    // Taken from the socket so that the server never sees the bad request.
    socket_->read(socket_->bytesAvailable());
    socket_->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket_->disconnectFromHost();
}
