#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QNetworkReply;
class QNetworkRequest;

// Bounds on one reply read into memory: its size, the longest silence and the whole read. A
// server that sends too much, stalls, or trickles a byte now and then fails the request.
struct HostedReplyLimits {
    qint64 maxBytes = 64ll * 1024 * 1024;
    double idleSeconds = 30;
    // On the main run loop's clock for a reply of the main thread, on the real one elsewhere;
    // 0: none here (the caller keeps its own deadline and aborts the reply).
    double deadlineSeconds = 120;
};

// What a finished reply gave: its HTTP status and body, or why it failed (empty when it did not:
// a network error by name, the size cap, the deadline; never the URL, which holds credentials).
struct HostedReplyResult {
    int status = 0;
    QByteArray body;
    QString failure;
    QByteArray contentType;
};

namespace HostedReply {

// How much of a reply Qt may hold unread. Without a bound its network thread buffers whatever
// the socket gives while the reader is busy, and a fast endless sender fills memory long before
// any count of received bytes is looked at.
constexpr qint64 kReadBufferBytes = 512 * 1024;

// Applies the idle timeout to a request before it is sent.
void prepare(QNetworkRequest &request, const HostedReplyLimits &limits);
// Collects reply's body as it arrives, within limits, and calls done once in the reply's thread
// when it has finished or failed. Qt's buffer of the reply is bounded, and the bytes are counted
// as they arrive, so a reply over the cap is cut off near the cap however fast it comes. The
// reply is aborted (its connection closed) on failure and deleted afterwards. Every download of
// the app that is read into memory goes through here.
void collect(QNetworkReply *reply, const HostedReplyLimits &limits,
             std::function<void(const HostedReplyResult &)> done);

} // namespace HostedReply
