#pragma once

#include "components/database/DatabaseBackend.h"
#include "components/net/HostedReply.h"

#include <QString>

#include <memory>

class DatabaseTokenSource;
class QNetworkAccessManager;
class QNetworkReply;

// The hosted service's REST protocol: GET/PUT <base>/<path>.json, queries as orderBy, startAt,
// endAt and limitToLast (JSON-encoded), the ID token as auth. Replies carry no order, so the
// client sorts them by the service's rules. Requests and replies run on the main thread; a
// reply's body is capped, bounded in time, and decoded and ordered on a pool thread.
class HostedBackend final : public DatabaseBackend {
public:
    HostedBackend(const QString &baseURL, std::shared_ptr<DatabaseTokenSource> tokenSource,
                  const HostedReplyLimits &limits = {});
    ~HostedBackend() override;

    void read(const QStringList &path, const DatabaseQueryParams &params, ReadDone done,
              ReadFailed failed) override;
    void write(const QStringList &path, const QJsonValue &value) override;

    // The request URL without credentials (also what the service's query syntax looks like).
    QString requestURL(const QStringList &path, const DatabaseQueryParams &params) const;

private:
    struct State;
    void withToken(std::function<void(const QString &)> send);
    // Sends one read with token; a refused token (401) is renewed once and the read sent again.
    static void get(const std::weak_ptr<State> &weak, const QString &url, const QString &token,
                    const DatabaseQueryParams &params, const ReadDone &done,
                    const std::function<void(const QString &)> &fail, bool mayRenew);
    std::shared_ptr<State> state_;
};
