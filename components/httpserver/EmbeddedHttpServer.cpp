/*
 * Serves a few files, each under an exact request path, over an HttpEngine. shareFile adds or
 * replaces a route under the mutex from any thread; serve, on the engine's thread, finds the route
 * under the same lock, lets SharedFile reload the file when it changes, and either sends small
 * content from memory, as is or as a redirect to the link the content names, or passes large files
 * to serveLarge to be sent by descriptor. The reply to a kept-alive GET is cached per route and
 * rebuilt when the file's generation or the Date second changes.
 */
#include "components/httpserver/EmbeddedHttpServer.h"

#include "components/httpserver/CastFileServer.h"
#include "components/httpserver/HttpEngine.h"
#include "components/httpserver/HttpReplyHead.h"
#include "components/httpserver/SharedFile.h"
#include "components/httpserver/StreamLink.h"
#include "platform/foundation/NSError.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace {
struct Route {
    QByteArray filePath; // encoded for the file system
    QByteArray contentType;
    EmbeddedHttpServer::FileReply reply = EmbeddedHttpServer::FileReply::asIs;
    SharedFile file;     // used on the server's thread only
    StreamLink link;     // what the file's content points at, for redirectToLink
    quint64 linkGeneration = 0;
    // The usual reply (GET, kept alive), made again when the file or the second changes.
    QByteArray usual;
    quint64 usualGeneration = 0;
    QByteArray usualDate;
};

// Location is added only when there is a redirect target.
QByteArray fields(const Route &route, const QByteArray &location)
{
    QByteArray f = "Content-Type: " + route.contentType + "\r\n";
    if (!location.isEmpty())
        f += "Location: " + location + "\r\n";
    return f;
}
} // namespace

struct EmbeddedHttpServer::Impl {
    std::mutex mutex; // guards routes: shareFile may run on any thread
    std::vector<std::pair<QByteArray, std::unique_ptr<Route>>> routes; // a few, searched in order
    HttpEngine engine{[this](const HttpRequest &request, HttpReply &reply) { serve(request, reply); }};

    void serve(const HttpRequest &request, HttpReply &reply);
    void serveLarge(const Route &route, const HttpRequest &request, HttpReply &reply);
};

void EmbeddedHttpServer::Impl::serve(const HttpRequest &request, HttpReply &reply)
{
    const HttpRequestHead &head = request.head;
    // The lock is held for the whole request because the route's cached members are written here;
    // shareFile waits meanwhile.
    std::unique_lock lock(mutex);
    Route *found = nullptr;
    // shareFile keeps paths unique, so at most one route matches.
    for (auto &[path, route] : routes)
        if (path == head.path())
            found = route.get();
    if (!found) {
        reply.bytes = httpReplyHead(404, 0, {}, head.closes);
        return;
    }
    Route &route = *found;
    if (!head.isGetOrHead()) {
        reply.bytes = httpReplyHead(405, 0, "Allow: GET, HEAD\r\n", head.closes);
        return;
    }
    switch (route.file.refresh(route.filePath)) {
    case SharedFile::State::missing:
        reply.bytes = httpReplyHead(404, 0, {}, head.closes);
        return;
    case SharedFile::State::large:
        return serveLarge(route, request, reply);
    case SharedFile::State::small:
        break;
    }
    const QByteArray &content = route.file.content();
    const bool redirects = route.reply == FileReply::redirectToLink;
    // The link is parsed again only when the file's content has a new generation.
    if (redirects && route.linkGeneration != route.file.generation()) {
        route.link = StreamLink::in(content);
        route.linkGeneration = route.file.generation();
    }
    QByteArray location;
    // A local-file link turns into a sample URL on the address this client reached; if that file
    // is not allowed the URL is empty, and the reply below is a 200 with the content itself.
    if (redirects && route.link.kind == StreamLink::Kind::localFile) {
        // Depends on the address this client reached: never kept.
        location = CastFileServer::shared().urlForLocalFile(route.link.text, request.localAddress()).toUtf8();
    } else if (redirects && route.link.kind == StreamLink::Kind::web) {
        // A web link goes out unchanged as the Location.
        location = route.link.text.toUtf8();
    }
    const int status = location.isEmpty() ? 200 : 302;
    // HEAD, closing connections and local-file links are built fresh each time; only a kept-alive
    // GET whose reply does not depend on the client is cached.
    if (head.isHead() || head.closes || route.link.kind == StreamLink::Kind::localFile) {
        reply.bytes = httpReplyHead(status, content.size(), fields(route, location), head.closes);
        if (!head.isHead())
            reply.bytes += content;
        return;
    }
    // The cached reply is rebuilt each new second so its Date field stays current.
    const QByteArray date = httpDateField();
    if (route.usualGeneration != route.file.generation() || route.usual.isEmpty() || route.usualDate != date) {
        // false here marks the cached reply as kept alive, matching the only case that uses it.
        route.usual = httpReplyHead(status, content.size(), fields(route, location), false) + content;
        route.usualGeneration = route.file.generation();
        route.usualDate = date;
    }
    reply.bytes = route.usual;
}

// Files too big to keep in memory (a route may share a video) go out with sendfile.
void EmbeddedHttpServer::Impl::serveLarge(const Route &route, const HttpRequest &request, HttpReply &reply)
{
    const int fd = ::open(route.filePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        reply.bytes = httpReplyHead(404, 0, {}, request.head.closes);
        return;
    }
    // The whole file is sent with no range handling and no Location, so a large file goes out as
    // is even on a redirectToLink route.
    reply.bytes = httpReplyHead(200, info.st_size, fields(route, {}), request.head.closes);
    if (request.head.isHead()) {
        ::close(fd);
        return;
    }
    reply.file = fd;
    reply.fileLength = info.st_size;
}

EmbeddedHttpServer::EmbeddedHttpServer() : d(std::make_unique<Impl>()) {}

EmbeddedHttpServer::~EmbeddedHttpServer()
{
    // The engine is stopped while Impl still exists, since its handler reaches into Impl.
    stop();
}

void EmbeddedHttpServer::shareFile(const QString &path, const QString &filePath, const QByteArray &contentType,
                                   FileReply reply)
{
    auto route = std::make_unique<Route>();
    route->filePath = QFile::encodeName(filePath);
    route->contentType = contentType;
    route->reply = reply;
    const QByteArray key = path.toUtf8();
    std::lock_guard lock(d->mutex);
    for (auto &[existing, old] : d->routes)
        if (existing == key)
            return void(old = std::move(route));
    d->routes.emplace_back(key, std::move(route));
}

bool EmbeddedHttpServer::start(quint16 port, bool ipv4Only, NSError *error)
{
    return startOn(ipv4Only ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::Any), port, error);
}

bool EmbeddedHttpServer::startOn(const QHostAddress &address, quint16 port, NSError *error)
{
    int code = 0;
    QString reason;
    if (d->engine.listen(address, port, &code, &reason))
        return true;
    // The listen failure is reported in the POSIX domain with the engine's code and reason.
    NSErrorSet(error, NSError(NSPOSIXErrorDomain, code, reason));
    return false;
}

void EmbeddedHttpServer::stop()
{
    d->engine.stop();
}

bool EmbeddedHttpServer::isRunning() const
{
    // The engine's port is 0 when it is not listening.
    return d->engine.port() != 0;
}

quint16 EmbeddedHttpServer::port() const
{
    return d->engine.port();
}

void EmbeddedHttpServer::setIdleTimeoutMilliseconds(int milliseconds)
{
    d->engine.setIdleTimeoutMilliseconds(milliseconds);
}
