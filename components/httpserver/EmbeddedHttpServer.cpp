#include "components/httpserver/EmbeddedHttpServer.h"

#include "components/httpserver/RequestGuard.h"
#include "platform/foundation/NSError.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {
struct Route {
    QString filePath;
    QByteArray contentType;
};

struct Routes {
    std::mutex mutex;
    QHash<QString, Route> byPath;

    std::optional<Route> find(const QString &path)
    {
        std::lock_guard lock(mutex);
        auto it = byPath.constFind(path);
        if (it == byPath.constEnd())
            return std::nullopt;
        return *it;
    }
};

// Accepts connections and gives each a deadline: a client must finish a request within the idle
// time of connecting or of its last reply, or it is closed. An idle keep-alive connection and one
// that dribbles its request byte by byte are both let go.
class DeadlineTcpServer final : public QTcpServer {
public:
    explicit DeadlineTcpServer(const std::atomic<int> &idleMilliseconds)
        : idleMilliseconds_(idleMilliseconds)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        const int idle = idleMilliseconds_.load();
        QObject::connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, deadline, [socket, deadline, idle] {
            if (socket->bytesToWrite() == 0)
                deadline->start(idle);
        });
        deadline->start(idle);
        new RequestGuard(socket);
        addPendingConnection(socket);
    }

private:
    const std::atomic<int> &idleMilliseconds_;
};

class FileRouteServer final : public QAbstractHttpServer {
public:
    explicit FileRouteServer(Routes &routes) : routes_(routes) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const auto route = routes_.find(request.url().path());
        if (!route)
            return false;
        QHttpServerResponder responder = makeResponder(request, socket);
        const auto method = request.method();
        const bool head = method == QHttpServerRequest::Method::Head;
        if (method != QHttpServerRequest::Method::Get && !head) {
            responder.write({{"Allow", "GET, HEAD"}}, QHttpServerResponder::StatusCode::MethodNotAllowed);
            return true;
        }
        QFile file(route->filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        const QByteArray body = file.readAll();
        if (head) {
            responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
            responder.writeHeaders({{"Content-Type", route->contentType},
                                    {"Content-Length", QByteArray::number(body.size())}});
            responder.writeBody(QByteArray());
            return true;
        }
        responder.write(body, route->contentType);
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    Routes &routes_;
};
int posixCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return EAFNOSUPPORT;
    default:
        return EINVAL;
    }
}
} // namespace

struct EmbeddedHttpServer::Impl {
    Routes routes;
    std::atomic<int> idleMilliseconds{10000};
    QThread thread;
    QObject *context = nullptr; // lives on the server's thread
    FileRouteServer *http = nullptr;
    QPointer<DeadlineTcpServer> tcp;
    std::atomic<quint16> port{0};

    // Runs block on the server's thread and waits for it.
    template <class F>
    void onServerThread(F block)
    {
        if (!thread.isRunning()) {
            thread.setObjectName(QStringLiteral("EmbeddedHttpServer"));
            thread.start();
            context = new QObject();
            context->moveToThread(&thread);
        }
        QMetaObject::invokeMethod(context, block, Qt::BlockingQueuedConnection);
    }
};

EmbeddedHttpServer::EmbeddedHttpServer() : d(std::make_unique<Impl>()) {}

EmbeddedHttpServer::~EmbeddedHttpServer()
{
    stop();
    if (d->thread.isRunning()) {
        QObject *context = d->context;
        QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
        d->thread.quit();
        d->thread.wait();
    }
}

void EmbeddedHttpServer::shareFile(const QString &path, const QString &filePath,
                                   const QByteArray &contentType)
{
    std::lock_guard lock(d->routes.mutex);
    d->routes.byPath.insert(path, Route{filePath, contentType});
}

bool EmbeddedHttpServer::start(quint16 port, bool ipv4Only, NSError *error)
{
    return startOn(ipv4Only ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::Any),
                 port, error);
}

bool EmbeddedHttpServer::startOn(const QHostAddress &address, quint16 port, NSError *error)
{
    stop();
    bool listening = false;
    int socketError = 0;
    QString reason;
    d->onServerThread([&] {
        auto *tcp = new DeadlineTcpServer(d->idleMilliseconds);
        if (!tcp->listen(address, port)) {
            socketError = posixCode(tcp->serverError());
            reason = tcp->errorString();
            delete tcp;
            return;
        }
        auto *http = new FileRouteServer(d->routes);
        http->bind(tcp);
        d->tcp = tcp;
        d->http = http;
        d->port = tcp->serverPort();
        listening = true;
    });
    if (!listening)
        NSErrorSet(error, NSError(NSPOSIXErrorDomain, socketError, reason));
    return listening;
}

void EmbeddedHttpServer::stop()
{
    if (!d->http)
        return;
    d->onServerThread([this] {
        delete d->http;
        d->http = nullptr;
        // Closes the listening socket and every connection (its children), unless the HTTP
        // server took it along.
        delete d->tcp.data();
        d->tcp = nullptr;
    });
    d->port = 0;
}

bool EmbeddedHttpServer::isRunning() const
{
    return d->port != 0;
}

quint16 EmbeddedHttpServer::port() const
{
    return d->port;
}

void EmbeddedHttpServer::setIdleTimeoutMilliseconds(int milliseconds)
{
    d->idleMilliseconds = milliseconds;
}
