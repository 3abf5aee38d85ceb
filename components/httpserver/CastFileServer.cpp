/*
 * Serves sample-folder files and bundled resources over its own HttpEngine, and builds the URLs
 * that point at them. urlForResource loads a resource into the shared table under the mutex, and
 * serveResource later reads it there on the engine's thread; urlForLocalFile only checks the file
 * and encodes its path under the sample folder. Each request goes through serve, which checks
 * route, method and path, then to serveSample, which opens the file and hands its descriptor to
 * the reply, or to serveResource, which copies the bytes into the reply; both honour one byte
 * range.
 */
#include "components/httpserver/CastFileServer.h"

#include "components/database/SampleCatalogue.h"
#include "components/httpserver/ByteRange.h"
#include "components/httpserver/HttpEngine.h"
#include "components/httpserver/HttpReplyHead.h"
#include "components/net/LocalURL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace {
const QByteArray kSampleRoute = "/sample/";
const QByteArray kBundleRoute = "/bundle/";
// Bundled artwork is small; a resource above this is not served.
constexpr qint64 kMaxResourceBytes = 32 << 20;

// The path's segments after a route, decoded once. Empty segments (doubled or leading slashes,
// so no absolute path), "." and "..", whether written or encoded, and NUL bytes are refused.
std::optional<QString> relativePath(QByteArrayView encoded)
{
    // Decoding happens once, so "%252e%252e" becomes the literal text "%2e%2e", a harmless name
    // rather than "..".
    const QByteArray decoded = QByteArray::fromPercentEncoding(encoded.toByteArray());
    if (decoded.isEmpty() || decoded.contains('\0') || decoded.contains('\\'))
        return std::nullopt;
    for (const QByteArray &segment : decoded.split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..")
            return std::nullopt;
    return QFile::decodeName(decoded);
}

QByteArray encodedPath(const QString &relative)
{
    QByteArray path;
    for (const QString &segment : relative.split(QLatin1Char('/'))) {
        if (!path.isEmpty())
            path += '/';
        // Each segment is encoded on its own, so the slashes between them stay literal: "My
        // Film.mp4" becomes "My%20Film.mp4", which relativePath decodes back.
        path += QUrl::toPercentEncoding(segment);
    }
    return path;
}

QString urlHost(const QHostAddress &address)
{
    // A wildcard or null address names no host a peer can reach, so the URL falls back to
    // loopback.
    if (address.isNull() || address == QHostAddress(QHostAddress::Any)
        || address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6))
        return QStringLiteral("127.0.0.1");
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    QString text = address.toString();
    text.replace(QLatin1Char('%'), QLatin1String("%25")); // a zone, as a URL writes it
    // IPv6 goes in brackets: "fe80::1%en0" becomes "[fe80::1%25en0]".
    return QLatin1Char('[') + text + QLatin1Char(']');
}

// The canonical path of a sample file, or empty when it is not one.
QString allowedSampleFile(const QString &path)
{
    if (!isAllowedLocalURL(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)))
        return {};
    // Links are resolved here, so callers compare against a canonical folder; a path that does not
    // exist gives an empty result and counts as not allowed.
    return QFileInfo(path).canonicalFilePath();
}
} // namespace

struct CastFileServer::Impl {
    std::mutex mutex;
    QHash<QString, QByteArray> resources; // by path without ":/", only those handed out
    // The engine is declared after the mutex and table, so it is destroyed before them while its
    // handler still uses this.
    HttpEngine engine{[this](const HttpRequest &request, HttpReply &reply) { serve(request, reply); }};

    void serve(const HttpRequest &request, HttpReply &reply);
    void serveSample(const QString &relative, const HttpRequest &request, HttpReply &reply);
    void serveResource(const QString &name, const HttpRequest &request, HttpReply &reply);
    QString url(const QHostAddress &localAddress, const QByteArray &route, const QByteArray &path) const
    {
        // Host from urlHost, port as the engine has it now, then the route and the already encoded
        // path.
        return QStringLiteral("http://") + urlHost(localAddress) + QLatin1Char(':')
            + QString::number(engine.port()) + QString::fromLatin1(route + path);
    }
};

void CastFileServer::Impl::serve(const HttpRequest &request, HttpReply &reply)
{
    const HttpRequestHead &head = request.head;
    const QByteArrayView path = head.path();
    const bool sample = path.startsWith(kSampleRoute);
    if (!sample && !path.startsWith(kBundleRoute)) {
        reply.bytes = httpReplyHead(404, 0, {}, head.closes);
        return;
    }
    if (!head.isGetOrHead()) {
        reply.bytes = httpReplyHead(405, 0, "Allow: GET, HEAD\r\n", head.closes);
        return;
    }
    // Only the part after the route prefix is decoded and checked.
    const auto relative = relativePath(path.sliced(sample ? kSampleRoute.size() : kBundleRoute.size()));
    if (!relative) {
        reply.bytes = httpReplyHead(404, 0, {}, head.closes);
        return;
    }
    if (sample)
        serveSample(*relative, request, reply);
    else
        serveResource(*relative, request, reply);
}

void CastFileServer::Impl::serveSample(const QString &relative, const HttpRequest &request, HttpReply &reply)
{
    const bool closes = request.head.closes;
    // The joined path is checked again as a whole; an empty result skips the open and falls to 404
    // below.
    const QString file = allowedSampleFile(SampleCatalogue::defaultFolder() + QLatin1Char('/') + relative);
    // The canonical path has no link left; O_NOFOLLOW keeps one from being swapped in meanwhile.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    const int fd = file.isEmpty() ? -1 : ::open(QFile::encodeName(file).constData(), flags);
    struct stat info {};
    // A directory, device or other non-regular file answers 404, closing the descriptor first.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        reply.bytes = httpReplyHead(404, 0, {}, closes);
        return;
    }
    const qint64 size = info.st_size;
    // The range is measured against the size fstat gives for the open file, not a size read before
    // opening.
    const ByteRange range = ByteRange::of(request.head.range, size);
    const QByteArray fields = "Content-Type: " + contentTypeForFileName(QFile::encodeName(file)) + "\r\n"
        + range.fields(size);
    reply.bytes = httpReplyHead(range.status(), range.length, fields, closes);
    // HEAD and empty bodies, such as a 416, close the descriptor here, since it is not handed to
    // the reply.
    if (request.head.isHead() || range.length == 0) {
        ::close(fd);
        return;
    }
    // The reply carries the descriptor, offset and length of the range to send.
    reply.file = fd;
    reply.fileOffset = range.start;
    reply.fileLength = range.length;
}

void CastFileServer::Impl::serveResource(const QString &name, const HttpRequest &request, HttpReply &reply)
{
    QByteArray data;
    bool found = false;
    {
        std::lock_guard lock(mutex);
        const auto it = resources.constFind(name);
        found = it != resources.constEnd();
        if (found)
            data = *it;
    }
    const bool closes = request.head.closes;
    if (!found) {
        reply.bytes = httpReplyHead(404, 0, {}, closes);
        return;
    }
    const ByteRange range = ByteRange::of(request.head.range, data.size());
    const QByteArray fields = "Content-Type: " + contentTypeForFileName(name.toUtf8()) + "\r\n" + range.fields(data.size());
    reply.bytes = httpReplyHead(range.status(), range.length, fields, closes);
    // For a 416 the length is 0, so the slice is empty.
    if (!request.head.isHead())
        reply.bytes += QByteArrayView(data).sliced(range.start, range.length);
}

CastFileServer &CastFileServer::shared()
{
    // A function-local static: made on the first call, once even across threads, and kept until
    // the program exits.
    static CastFileServer server;
    return server;
}

CastFileServer::CastFileServer() : d(std::make_unique<Impl>())
{
    int error = 0;
    QString reason;
    // Port 0 lets the system choose; if both attempts fail, port() stays 0 and both URL methods
    // return empty.
    if (!d->engine.listen(QHostAddress::Any, kPreferredPort, &error, &reason))
        d->engine.listen(QHostAddress::Any, 0, &error, &reason);
}

CastFileServer::~CastFileServer() = default;

quint16 CastFileServer::port() const
{
    return d->engine.port();
}

QString CastFileServer::urlForLocalFile(const QString &pathOrFileUrl, const QHostAddress &localAddress)
{
    QString path;
    if (pathOrFileUrl.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(pathOrFileUrl);
        if (url.isLocalFile() && url.host().isEmpty())
            path = url.toLocalFile();
    } else if (pathOrFileUrl.startsWith(QLatin1Char('/'))) {
        path = pathOrFileUrl;
    }
    const QString file = path.isEmpty() ? QString() : allowedSampleFile(path);
    const QString folder = QFileInfo(SampleCatalogue::defaultFolder()).canonicalFilePath();
    // Comparing with the folder plus a slash keeps "/samples2/x" from passing as inside
    // "/samples".
    if (file.isEmpty() || folder.isEmpty() || !file.startsWith(folder + QLatin1Char('/')) || port() == 0)
        return {};
    return d->url(localAddress, kSampleRoute, encodedPath(file.mid(folder.size() + 1)));
}

QString CastFileServer::urlForResource(const QString &resourcePath, const QHostAddress &localAddress)
{
    if (!resourcePath.startsWith(QLatin1String(":/")) || port() == 0)
        return {};
    // cleanPath folds "a/../b" to "b"; a name that still begins with ".." would climb out of ":/"
    // and is refused.
    const QString name = QDir::cleanPath(resourcePath.mid(2));
    if (name.isEmpty() || name.startsWith(QLatin1String("..")))
        return {};
    {
        std::lock_guard lock(d->mutex);
        // Each resource is read once and kept for the server's life; one missing or over 32 MiB
        // gives an empty URL.
        if (!d->resources.contains(name)) {
            QFile file(QStringLiteral(":/") + name);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxResourceBytes)
                return {};
            d->resources.insert(name, file.readAll());
        }
    }
    return d->url(localAddress, kBundleRoute, encodedPath(name));
}
