/*
 * Parses one HTTP/1.x request head in place: read() skips leading blank lines, checks the request
 * line, then walks header fields up to the blank line, enforcing the size and count limits and
 * rejecting malformed names, values and conflicting body framing. The result holds views into the
 * caller's buffer, so that buffer must outlive it; failed() gives bad heads their status and marks
 * them closing.
 */
#include "components/httpserver/HttpRequestHead.h"

#include <QByteArray>

#include <cstring>

namespace {
// The 0 check is needed because strchr finds the string's own terminator when searching for 0.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "GET /path HTTP/1.1"
bool readRequestLine(QByteArrayView line, HttpRequestHead &head)
{
    // The first and last spaces split method, target and version; "GET  HTTP/1.1" fails because
    // first is 3 and last is 4, leaving an empty target.
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    if (first <= 0 || last <= first + 1)
        return false;
    for (qsizetype i = 0; i < first; ++i)
        if (!isTokenChar(line[i]))
            return false;
    for (qsizetype i = first + 1; i < last; ++i)
        if (uchar(line[i]) <= 0x20 || uchar(line[i]) == 0x7f)
            return false;
    const QByteArrayView version = line.sliced(last + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return false;
    head.http10 = version == "HTTP/1.0";
    head.method = line.first(first);
    QByteArrayView target = line.sliced(first + 1, last - first - 1);
    // Absolute form ("http://host/path"): the path is what counts.
    if (target.size() > 7 && (target.first(7).compare("http://", Qt::CaseInsensitive) == 0
                              || target.first(8).compare("https://", Qt::CaseInsensitive) == 0)) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArrayView("/") : target.sliced(slash);
    }
    if (!target.startsWith('/'))
        return false;
    head.target = target;
    return true;
}

HttpRequestHead failed(int status)
{
    HttpRequestHead head;
    head.verdict = HttpRequestHead::Verdict::bad;
    head.status = status;
    head.closes = true;
    return head;
}
} // namespace

// "/a?b#c" gives "/a".
QByteArrayView HttpRequestHead::path() const
{
    qsizetype end = 0;
    while (end < target.size() && target[end] != '?' && target[end] != '#')
        ++end;
    return target.first(end);
}

HttpRequestHead HttpRequestHead::read(const char *bytes, qsizetype size)
{
    HttpRequestHead head;
    const QByteArrayView all(bytes, size);
    qsizetype pos = 0;
    // Blank lines before a request are allowed (RFC 9112, 2.2), within the head's limit.
    while (pos < size && (bytes[pos] == '\r' || bytes[pos] == '\n'))
        ++pos;
    // Tracked across fields and settled after the loop, because several Connection fields may
    // appear.
    bool keepAlive = false;
    bool sawClose = false;
    bool firstLine = true;
    bool sawLength = false;
    bool sawTransferEncoding = false;
    int fields = 0;
    while (true) {
        const qsizetype newline = all.indexOf('\n', pos);
        // With no newline yet, a first line already over its limit gets 414 and a head over its
        // limit 431; anything smaller only needs more bytes.
        if (newline < 0) {
            if (firstLine && size - pos > kMaxRequestLine)
                return failed(414);
            if (size > kMaxHeadBytes)
                return failed(431);
            return head; // incomplete
        }
        QByteArrayView line = all.sliced(pos, newline - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = newline + 1;
        if (firstLine) {
            if (line.size() > kMaxRequestLine)
                return failed(414);
            if (!readRequestLine(line, head))
                return failed(400);
            firstLine = false;
            continue;
        }
        // The blank line is counted too, hence the +1: 100 fields plus the terminator.
        if (pos > kMaxHeadBytes || ++fields > kMaxFields + 1)
            return failed(431);
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return failed(400);
        const QByteArrayView name = line.first(colon);
        for (char c : name)
            if (!isTokenChar(c))
                return failed(400);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        for (char c : value)
            if ((uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7f)
                return failed(400);
        if (equalsIgnoringCase(name, "Content-Length")) {
            // Two lengths (even equal ones) are how requests get smuggled past a proxy.
            bool ok = !value.isEmpty() && !sawLength;
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            if (!ok)
                return failed(400);
            sawLength = true;
            // A nonzero value, or digits too many for toLongLong, counts as a body; a value such
            // as 99999999999999999999 fails conversion and so marks one.
            head.hasBody = head.hasBody || value.toLongLong(&ok) != 0 || !ok;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            sawTransferEncoding = true;
            head.hasBody = true;
        } else if (equalsIgnoringCase(name, "Connection")) {
            // Any value containing close counts, so "keep-alive, close" closes.
            sawClose = sawClose || QByteArrayView(value).toByteArray().toLower().contains("close");
            keepAlive = keepAlive || equalsIgnoringCase(value, "keep-alive");
        } else if (equalsIgnoringCase(name, "Range")) {
            head.range = value;
        }
    }
    // Both framing fields at once give 400.
    if (sawLength && sawTransferEncoding)
        return failed(400);
    head.verdict = Verdict::good;
    // The next pipelined request starts right after the blank line.
    head.length = pos;
    head.closes = sawClose || (head.http10 && !keepAlive) || head.hasBody;
    return head;
}
