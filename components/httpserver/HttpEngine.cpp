/*
 * Runs the HTTP engine as one epoll loop on a thread of its own. listen() builds a Loop with the
 * listening socket, an epoll set and an eventfd, then starts run(); stop() sets the stopping flag,
 * writes the eventfd and joins the thread. Each accepted socket gets a heap Connection whose
 * address is its epoll tag. readable() reads into a shared scratch buffer, keep() and serve()
 * parse heads and call the handler, and flush() sends the reply bytes and then the file with
 * sendfile. A list ordered by deadline lets run() close idle connections from its oldest end.
 */
#include "components/httpserver/HttpEngine.h"
#include "components/httpserver/HttpReplyHead.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Monotonic milliseconds for deadlines, so a change to the wall clock neither expires nor extends
// connections; the coarse clock's granularity is small beside the idle time.
qint64 nowMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A connection that sent a body (never read) or a bad head is answered, half-closed and drained
// for a while, so that closing it does not reset the reply away; past this it is just closed.
constexpr qint64 kMaxDrainedBytes = 1 << 20;
// Size of each recv into the scratch buffer; a head larger than this arrives over several reads
// and is joined through pending.
constexpr qsizetype kReadChunk = 64 * 1024;

// State of one accepted socket, reached through the Loop's deadline list and the epoll tag, and
// freed only by Loop::close().
struct Connection {
    int fd = -1;
    QByteArray pending; // an unfinished head, or requests that came while a reply was written
    QByteArray out;     // the unwritten part of the reply's bytes
    qsizetype outPos = 0;
    // Descriptor of the reply's file part, -1 when there is none; finish() or close() closes it.
    int file = -1;
    // Advanced by sendfile itself as bytes go out.
    off_t fileOffset = 0;
    qint64 fileLeft = 0;
    bool closeAfter = false;
    // Set once a closing reply is fully written and the write side is shut; from then on reads are
    // only discarded.
    bool draining = false;
    // True from the moment serve() sets a reply until flush() has sent all of it; while set, run()
    // waits for EPOLLOUT and reads nothing.
    bool writing = false;
    // Bytes discarded while draining, checked against kMaxDrainedBytes.
    qint64 drained = 0;
    qint64 deadline = 0;
    // The events last given to epoll, so watch() skips the call when nothing changes; starts as
    // EPOLLIN to match the registration in accept().
    uint32_t watching = EPOLLIN;
    Connection *prev = nullptr;
    Connection *next = nullptr;
};
} // namespace

// Everything the server thread works with; once run() starts, only stopping and wakeFd are used
// from another thread, by stop().
struct HttpEngine::Loop {
    HttpEngine::Handler handler;
    int idle = 10000;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
    // Open connections, counted against kMaxConnections in accept().
    int connections = 0;
    // Deadlines all lie idle ms after their last touch, so appending on touch keeps the list sorted.
    Connection *oldest = nullptr;
    Connection *newest = nullptr;
    // One buffer for every connection, which works because a single thread reads and each read is
    // consumed or copied before the next.
    std::vector<char> scratch = std::vector<char>(kReadChunk);
    // Nonzero while the listener is out of the epoll set after accept ran out of descriptors: the
    // time to put it back.
    qint64 acceptPausedUntil = 0;

    // Connections are closed by run() before the thread ends, so only these three descriptors are
    // left here.
    ~Loop()
    {
        for (int fd : {listenFd, epollFd, wakeFd})
            if (fd >= 0)
                ::close(fd);
    }

    // Fixes oldest or newest when c sits at an end; the null links afterwards mark c as unlinked
    // for touch().
    void unlink(Connection *c)
    {
        (c->prev ? c->prev->next : oldest) = c->next;
        (c->next ? c->next->prev : newest) = c->prev;
        c->prev = c->next = nullptr;
    }
    // Moves c to the newest end with deadline now + idle. Every deadline is set this way with the
    // same idle, so the list stays ordered: touches at 1000 and 1500 with idle 10000 give 11000
    // then 11500.
    void touch(Connection *c)
    {
        // A lone element has no neighbours, so oldest == c is what tells that it is linked.
        if (c->prev || c->next || oldest == c)
            unlink(c);
        c->deadline = nowMilliseconds() + idle;
        c->prev = newest;
        (newest ? newest->next : oldest) = c;
        newest = c;
    }
    void close(Connection *c)
    {
        unlink(c);
        if (c->file >= 0)
            ::close(c->file);
        ::close(c->fd); // also leaves the epoll set
        --connections;
        delete c;
    }
    // Epoll is level-triggered here, so unread data or free room to write is reported again on the
    // next wait.
    void watch(Connection *c, uint32_t events)
    {
        if (c->watching == events)
            return;
        c->watching = events;
        epoll_event e{};
        e.events = events;
        e.data.ptr = c;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, c->fd, &e);
    }

    void run();
    void accept();
    void readable(Connection *c);
    void keep(Connection *c, const char *data, qsizetype size);
    bool serve(Connection *c, const char *data, qsizetype size, qsizetype *used);
    // Writes what is left of the reply; false when the connection was closed.
    bool flush(Connection *c);
    void finish(Connection *c);
    void drain(Connection *c);
};

namespace {
QHostAddress socketAddress(int socket, bool peer)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    const int failed = peer ? getpeername(socket, reinterpret_cast<sockaddr *>(&storage), &length)
                            : getsockname(socket, reinterpret_cast<sockaddr *>(&storage), &length);
    if (failed != 0)
        return {};
    QHostAddress address(reinterpret_cast<const sockaddr *>(&storage));
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(v4);
    address.setScopeId(QString());
    return address;
}

// The observer is set from a test's thread and called on the server thread, so both sides take
// this lock.
std::mutex observerMutex;
HttpEngine::RequestObserver &requestObserver()
{
    static HttpEngine::RequestObserver observer;
    return observer;
}
} // namespace

QHostAddress HttpRequest::localAddress() const
{
    return socketAddress(socket, false);
}

QHostAddress HttpRequest::peerAddress() const
{
    return socketAddress(socket, true);
}

void HttpEngine::setRequestObserverForTesting(RequestObserver observer)
{
    std::lock_guard lock(observerMutex);
    requestObserver() = std::move(observer);
}

// Each turn waits until an event, the oldest deadline or the end of an accept pause, dispatches
// the events, then closes expired connections and puts the listener back when its pause is over.
void HttpEngine::Loop::run()
{
    epoll_event events[256];
    while (!stopping.load(std::memory_order_relaxed)) {
        int timeout = -1;
        const qint64 now = nowMilliseconds();
        if (oldest)
            timeout = int(std::max<qint64>(0, oldest->deadline - now) + 1);
        if (acceptPausedUntil) {
            const int resume = int(std::max<qint64>(0, acceptPausedUntil - now) + 1);
            timeout = timeout < 0 ? resume : std::min(timeout, resume);
        }
        // A timeout of -1 (no connections, no pause) waits for events alone.
        const int n = epoll_wait(epollFd, events, int(std::size(events)), timeout);
        for (int i = 0; i < n; ++i) {
            void *tag = events[i].data.ptr;
            // Tags are the addresses of listenFd and wakeFd, which no Connection pointer can
            // equal.
            if (tag == &listenFd) {
                accept();
            } else if (tag == &wakeFd) {
                // stop() asked; the loop's condition ends it.
            } else {
                auto *c = static_cast<Connection *>(tag);
                // An error or hangup closes the connection at once, even in the middle of a reply.
                if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                    close(c);
                } else if (c->writing) {
                    // Requests that came while the reply was written are answered once it is out.
                    if ((events[i].events & EPOLLOUT) && flush(c) && !c->writing && !c->pending.isEmpty()) {
                        // Here flush() returned true with writing cleared, so c is still open;
                        // pending is moved out first because keep() may store a new remainder in
                        // it.
                        const QByteArray waiting = std::move(c->pending);
                        c->pending = QByteArray();
                        keep(c, waiting.constData(), waiting.size());
                    }
                } else if (events[i].events & EPOLLIN) {
                    // Reached only when no reply is being written, since reading stops while
                    // writing.
                    readable(c);
                }
            }
        }
        const qint64 later = nowMilliseconds();
        // The list is ordered by deadline, so this stops at the first connection that has not
        // expired.
        while (oldest && oldest->deadline <= later)
            close(oldest);
        if (acceptPausedUntil && later >= acceptPausedUntil) {
            acceptPausedUntil = 0;
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.ptr = &listenFd;
            epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &e);
        }
    }
    // Every remaining connection is freed before the thread ends.
    while (oldest)
        close(oldest);
}

// Takes every connection waiting in the queue until accept4 fails (EAGAIN once it is empty).
void HttpEngine::Loop::accept()
{
    while (true) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: stop asking for a moment rather than spin on the listener.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop asking for a moment rather than spin on the listener.
                epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                acceptPausedUntil = nowMilliseconds() + 100;
            }
            return;
        }
        // Over the limit, the new socket is closed at once, without a reply.
        if (connections >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        // Nagle's delay is turned off; in flush(), MSG_MORE is what keeps a head together with the
        // file data that follows it.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto *c = new Connection;
        c->fd = fd;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = c;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &e) != 0) {
            ::close(fd);
            delete c;
            continue;
        }
        ++connections;
        // The idle deadline starts at accept, so a client that never sends is closed too.
        touch(c);
    }
}

void HttpEngine::Loop::readable(Connection *c)
{
    if (c->draining)
        return drain(c);
    // One recv per event; anything left unread is reported again on the next wait.
    const ssize_t got = recv(c->fd, scratch.data(), scratch.size(), 0);
    if (got <= 0) {
        // 0 means the client closed; EAGAIN and EINTR only leave the read for a later event.
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            close(c);
        return;
    }
    // Most requests come whole in one read and are served from the scratch buffer, uncopied.
    QByteArray joined;
    const char *data = scratch.data();
    qsizetype size = got;
    // A partial head waits in pending and is joined with the new bytes, so the parser always
    // starts at a request's first byte: 3000 pending plus 1000 read are parsed as 4000.
    if (!c->pending.isEmpty()) {
        joined = std::move(c->pending);
        c->pending = QByteArray();
        joined.append(scratch.data(), got);
        data = joined.constData();
        size = joined.size();
    }
    keep(c, data, size);
}

// data may point into scratch, which the next read overwrites, so the unused tail is copied into
// pending.
void HttpEngine::Loop::keep(Connection *c, const char *data, qsizetype size)
{
    qsizetype used = 0;
    if (!serve(c, data, size, &used))
        return;
    // Keep what was not used: an unfinished head (bounded by the head's limit) or requests that
    // wait for the reply being written (bounded by one read, as reading stops while writing).
    if (!c->draining && used < size)
        c->pending = QByteArray(data + used, size - used);
}

// Answers every whole request in data, in order, while replies go out at once. Returns false
// when the connection was closed; *used is what was consumed.
bool HttpEngine::Loop::serve(Connection *c, const char *data, qsizetype size, qsizetype *used)
{
    *used = 0;
    // Stops once a reply is left unwritten or the connection drains; the requests after it then
    // wait in pending.
    while (*used < size && !c->writing && !c->draining) {
        const HttpRequestHead head = HttpRequestHead::read(data + *used, size - *used);
        HttpReply reply;
        // A partial head leaves *used at its start, so keep() stores it whole for the next read.
        if (head.verdict == HttpRequestHead::Verdict::incomplete)
            return true;
        if (head.verdict == HttpRequestHead::Verdict::bad || (head.hasBody && head.isGetOrHead())) {
            // GET and HEAD carry no body; any other method gets its answer from the handler
            // (405), and the body is not read either way.
            reply.bytes = httpReplyHead(head.verdict == HttpRequestHead::Verdict::bad ? head.status : 413, 0, {}, true);
            // The whole buffer counts as used: after a bad head or an unread body nothing in it
            // can be parsed, and the connection closes.
            reply.close = true;
            *used = size;
        } else {
            // The observer runs under its lock, before the handler.
            const HttpRequest request{head, c->fd};
            {
                std::lock_guard lock(observerMutex);
                if (const auto &observe = requestObserver())
                    observe(head.path().toByteArray(), request.peerAddress());
            }
            handler(request, reply);
            // head.closes also holds for a head with a body, so a body that is never read always
            // ends the connection.
            reply.close = reply.close || head.closes;
            *used += head.length;
        }
        // From here the connection owns the reply's file descriptor and closes it.
        c->out = std::move(reply.bytes);
        c->outPos = 0;
        c->file = reply.file;
        c->fileOffset = off_t(reply.fileOffset);
        // fileLength counts only when there is a file.
        c->fileLeft = reply.file >= 0 ? reply.fileLength : 0;
        c->closeAfter = reply.close;
        c->writing = true;
        // After false, c has been deleted, so the loop must not touch it again.
        if (!flush(c))
            return false;
    }
    return true;
}

// Sends the bytes in memory, then the file part; true means the connection still exists, either
// waiting for EPOLLOUT with the rest or done with the reply.
bool HttpEngine::Loop::flush(Connection *c)
{
    bool moved = false;
    while (c->outPos < c->out.size()) {
        // MSG_MORE while a file part follows, so the head is not sent alone ahead of the file's
        // first bytes.
        const int more = c->fileLeft > 0 ? MSG_MORE : 0;
        const ssize_t sent = send(c->fd, c->out.constData() + c->outPos, size_t(c->out.size() - c->outPos),
                                  MSG_NOSIGNAL | more);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN) {
                close(c);
                return false;
            }
            break;
        }
        c->outPos += sent;
        moved = true;
    }
    while (c->outPos >= c->out.size() && c->fileLeft > 0) {
        // At most 1 MiB per call; sendfile advances fileOffset itself.
        const ssize_t sent = sendfile(c->fd, c->file, &c->fileOffset, size_t(std::min<qint64>(c->fileLeft, 1 << 20)));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN)
            break;
        if (sent <= 0) { // an error, or the file shrank under the reply: the length can't be kept
            close(c);
            return false;
        }
        c->fileLeft -= sent;
        moved = true;
    }
    if (c->outPos < c->out.size() || c->fileLeft > 0) {
        // A reply that moves keeps its connection; one the client stops taking does not.
        if (moved)
            touch(c);
        // writing stays true, so run() only calls flush() for this connection until the reply is
        // out.
        watch(c, EPOLLOUT);
        return true;
    }
    // The whole reply is out: finish() readies the connection for its next request or for
    // draining.
    finish(c);
    return c->fd >= 0;
}

void HttpEngine::Loop::finish(Connection *c)
{
    c->out = QByteArray();
    c->outPos = 0;
    if (c->file >= 0) {
        ::close(c->file);
        c->file = -1;
    }
    c->writing = false;
    if (c->closeAfter) {
        // Half-close, then drain what the client still sends (an unread body) before closing,
        // so that the reply is not reset away.
        shutdown(c->fd, SHUT_WR);
        c->draining = true;
        // Requests that came after a closing one are never answered.
        c->pending = QByteArray();
        watch(c, EPOLLIN);
        // Draining is bounded in time by the idle deadline as well as in size.
        touch(c);
        return;
    }
    // The idle deadline restarts after each reply is written.
    touch(c);
    watch(c, EPOLLIN);
}

// Reads until EAGAIN; closes on end of stream, an error, or once the discarded total passes
// kMaxDrainedBytes, which with 64 KiB reads is the 17th full read.
void HttpEngine::Loop::drain(Connection *c)
{
    while (true) {
        const ssize_t got = recv(c->fd, scratch.data(), scratch.size(), 0);
        if (got < 0 && errno == EAGAIN)
            return;
        if (got <= 0 || (c->drained += got) > kMaxDrainedBytes)
            return close(c);
    }
}

HttpEngine::HttpEngine(Handler handler) : handler_(std::move(handler)) {}

HttpEngine::~HttpEngine()
{
    stop();
}

// Stops a running loop first. On any failure the Loop built here is freed on return and its
// destructor closes what was opened, leaving loop_ empty.
bool HttpEngine::listen(const QHostAddress &address, quint16 port, int *error, QString *reason)
{
    stop();
    auto loop = std::make_unique<Loop>();
    loop->handler = handler_;
    loop->idle = idleMilliseconds_;
    const auto fail = [&](const char *what) {
        // errno is saved first, before anything else can change it.
        const int code = errno;
        if (error)
            *error = code;
        if (reason) {
            // The sentences Qt's sockets give, which the app has always printed.
            switch (code) {
            case EADDRINUSE: *reason = QStringLiteral("The bound address is already in use"); break;
            case EACCES: *reason = QStringLiteral("The address is protected"); break;
            case EADDRNOTAVAIL: *reason = QStringLiteral("The address is not available"); break;
            default: *reason = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
            }
        }
        return false;
    };
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    bool dualStack = false;
    const auto setV4 = [&](quint32 host) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        *in = sockaddr_in{};
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(host);
        length = sizeof(sockaddr_in);
        family = AF_INET;
    };
    const auto setV6 = [&](const Q_IPV6ADDR &host) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        *in6 = sockaddr_in6{};
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        std::memcpy(&in6->sin6_addr, &host, 16);
        length = sizeof(sockaddr_in6);
        family = AF_INET6;
    };
    // Any becomes one IPv6 socket with IPV6_V6ONLY off, which accepts both families.
    if (address == QHostAddress(QHostAddress::Any)) {
        setV6(QHostAddress(QHostAddress::AnyIPv6).toIPv6Address());
        dualStack = true;
    } else if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        setV4(address.toIPv4Address());
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        setV6(address.toIPv6Address());
    } else {
        errno = EAFNOSUPPORT;
        return fail("cannot listen on that address");
    }
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // socket() fails for AF_INET6 on a system without IPv6.
    if (fd < 0 && dualStack) { // no IPv6 here: IPv4 alone
        setV4(INADDR_ANY);
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    if (fd < 0)
        return fail("socket");
    loop->listenFd = fd;
    const int one = 1, zero = 0;
    // SO_REUSEADDR lets the port be bound again while old connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // dualStack clears IPV6_V6ONLY and any other IPv6 address sets it; zero and one have the same
    // size.
    if (family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, dualStack ? &zero : &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0)
        return fail("bind");
    if (::listen(fd, 1024) != 0)
        return fail("listen");
    socklen_t boundLength = sizeof storage;
    // Reads back the bound port, which is the kernel's choice when port 0 was asked.
    getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &boundLength);
    loop->port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in *>(&storage)->sin_port
                                         : reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port);
    loop->epollFd = epoll_create1(EPOLL_CLOEXEC);
    loop->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (loop->epollFd < 0 || loop->wakeFd < 0)
        return fail("epoll");
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = &loop->listenFd;
    epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, fd, &e);
    e.data.ptr = &loop->wakeFd;
    epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, loop->wakeFd, &e);
    Loop *raw = loop.get();
    // The thread gets a raw pointer; the Loop outlives it because stop() joins before loop_ is
    // reset.
    loop->thread = std::thread([raw] { raw->run(); });
    loop_ = std::move(loop);
    return true;
}

// The eventfd write wakes a blocked epoll_wait so run() sees the flag; join returns after run()
// has closed every connection.
void HttpEngine::stop()
{
    if (!loop_)
        return;
    loop_->stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(loop_->wakeFd, &one, sizeof one);
    loop_->thread.join();
    loop_.reset(); // closes the listener: the port is free again
}

quint16 HttpEngine::port() const
{
    return loop_ ? loop_->port : 0;
}

// Only read in listen(), where the Loop copies it, so it takes effect at the next start.
void HttpEngine::setIdleTimeoutMilliseconds(int milliseconds)
{
    idleMilliseconds_ = milliseconds;
}
