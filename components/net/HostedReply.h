#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QNetworkReply;
class QNetworkRequest;

// Bounds on one reply of a hosted service: its size, the longest silence and the whole read.
// A server that sends too much, stalls, or trickles a byte now and then fails the request.
struct HostedReplyLimits {
    qint64 maxBytes = 64ll * 1024 * 1024;
    double idleSeconds = 30;
    double deadlineSeconds = 120;
};

// What a finished reply gave: its HTTP status and body, or why it failed (empty when it did not:
// a network error by name, the size cap, the deadline; never the URL, which holds credentials).
struct HostedReplyResult {
    int status = 0;
    QByteArray body;
    QString failure;
};

namespace HostedReply {

// Applies the idle timeout to a request before it is sent.
void prepare(QNetworkRequest &request, const HostedReplyLimits &limits);
// Collects reply's body as it arrives, within limits, and calls done once on the main thread
// when it has finished or failed. The reply is aborted on failure and deleted afterwards.
void collect(QNetworkReply *reply, const HostedReplyLimits &limits,
             std::function<void(const HostedReplyResult &)> done);

} // namespace HostedReply
