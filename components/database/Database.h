#pragma once

// The catalogue database client. Screens take the root reference, walk to a node with child(),
// optionally order, bound and limit the node's children, and read the value once; the
// completion runs on the main thread, once, and only when the read succeeded. Writes are
// fire-and-forget; a failed write is logged once with its path.
//
// Two back ends serve the same calls: an embedded store in the app home (the default, seeded
// with the bundled sample catalogue on first run) and the hosted service's REST protocol.

#include <QJsonValue>
#include "components/net/HostedReply.h"
#include "platform/foundation/NSError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatabaseBackend;
struct DatabaseQueryParams;

enum class DataEventType { value };

// A one-shot read's result: the node's key, its value and its children in the query's order.
class DataSnapshot final {
public:
    DataSnapshot() = default;
    // orderedKeys: the child keys in the order to deliver; none means the node's own key order.
    DataSnapshot(QString key, QJsonValue value, std::optional<QStringList> orderedKeys = {});

    const QString &key() const { return key_; }
    // null when the node holds nothing (a query that matched nothing included).
    const QJsonValue &value() const { return value_; }
    bool exists() const { return !value_.isNull() && !value_.isUndefined(); }

    // The direct children, in the query's order (key order for a plain read).
    std::vector<DataSnapshot> children() const;
    int childrenCount() const;
    bool hasChildren() const { return childrenCount() > 0; }
    // path may hold several segments separated by "/".
    bool hasChild(const QString &path) const;
    DataSnapshot childSnapshotForPath(const QString &path) const;

private:
    QStringList childKeys() const;

    QString key_;
    QJsonValue value_;
    std::optional<QStringList> orderedKeys_;
};

using DataSnapshotBlock = std::function<void(const DataSnapshot &)>;
using DataCancelBlock = std::function<void(const NSError &)>;
// The domain of the errors a cancel block receives: code 1 a read refused before it was sent
// (invalid path or query, closed database), code 2 a read that failed.
inline const QString kDatabaseErrorDomain = QStringLiteral("MirvoDatabaseErrorDomain");

// A location plus ordering, bounds and limit. Copyable value; each query method returns a new
// query and leaves this one as it was.
class DatabaseQuery {
public:
    // A query of no database: it reads nothing (logged). Real ones come from a reference.
    DatabaseQuery();

    DatabaseQuery queryOrderedByKey() const;
    DatabaseQuery queryOrderedByChild(const QString &child) const;
    // Inclusive bounds on the ordering value (on the key when ordered by key).
    DatabaseQuery queryStartingAtValue(const QJsonValue &value) const;
    DatabaseQuery queryEndingAtValue(const QJsonValue &value) const;
    // Keeps the last n children in the query's order.
    DatabaseQuery queryLimitedToLast(int n) const;

    void observeSingleEventOfType(DataEventType type, DataSnapshotBlock completion) const;
    // As above; when the read fails (refused, unreachable, timed out, malformed), cancel runs
    // instead of the completion, once, on the main thread.
    void observeSingleEventOfType(DataEventType type, DataSnapshotBlock completion,
                                  DataCancelBlock cancel) const;

    // "/"-joined path from the root ("" for the root).
    QString path() const;

protected:
    DatabaseQuery(std::weak_ptr<DatabaseBackend> backend, QStringList path);
    DatabaseQuery(const DatabaseQuery &base, std::shared_ptr<const DatabaseQueryParams> params);

    // Weak: a reference kept past Database::resetForTesting() (or a new configure()) must not
    // hold the old store open; it then reads and writes nothing.
    std::weak_ptr<DatabaseBackend> backend_;
    QStringList path_;
    bool validPath_ = true; // false after a child() with a segment keys may not hold
    std::shared_ptr<const DatabaseQueryParams> params_;
};

class DatabaseReference final : public DatabaseQuery {
public:
    // A reference to no database (for fields set before first use); reads and writes nothing.
    DatabaseReference() = default;

    // path may hold several segments separated by "/"; empty segments are skipped.
    DatabaseReference child(const QString &path) const;
    // A child under a newly generated, time-ordered key (20 characters).
    DatabaseReference childByAutoId() const;
    DatabaseReference parent() const;
    DatabaseReference root() const;
    // The last path segment; empty for the root.
    QString key() const;

    // Replaces the node's value (null removes it). Not confirmed; failures are logged.
    void setValue(const QJsonValue &value) const;
    void removeValue() const { setValue(QJsonValue()); }

private:
    friend class Database;
    using DatabaseQuery::DatabaseQuery;
};

struct DatabaseSettings {
    enum class Backend { embedded, hosted };
    Backend backend = Backend::embedded;
    // Hosted: the database's base URL (https://<name>.<host>), and the project's API key (kept
    // for the sign-in client; the database protocol itself authenticates with the ID token).
    QString hostedURL;
    QString apiKey;
    // Hosted: the largest reply read, the longest silence and the longest whole read.
    HostedReplyLimits replyLimits;
    // Embedded: the store's folder; empty means AppHome::path() + "/Database".
    QString storePath;
    // Embedded: an empty store is seeded from the bundled sample catalogue.
    bool importSampleCatalogue = true;
};

// The signed-in user's ID token for hosted requests, from the sign-in client.
class DatabaseTokenSource {
public:
    virtual ~DatabaseTokenSource() = default;
    // Calls back on the main thread with the current ID token (refreshed if it was about to
    // expire), or an empty text when there is none; requests then go out without credentials.
    virtual void fetchIDToken(std::function<void(const QString &token)> completion) = 0;
    // The service refused `rejected`: calls back with a token worth one more try (signed in or
    // refreshed anew), or with `rejected` itself or an empty text when there is none.
    virtual void renewIDToken(const QString &rejected, std::function<void(const QString &token)> completion)
    {
        (void)rejected;
        fetchIDToken(std::move(completion));
    }
};

class Database final {
public:
    // The configured database; the embedded default when configure() was never called.
    static Database *database();
    // Called once at launch, before the first reference is taken. tokenSource may be null.
    static void configure(const DatabaseSettings &settings,
                          std::shared_ptr<DatabaseTokenSource> tokenSource = nullptr);
    // Tests: drops the configured database (pending completions are never delivered).
    static void resetForTesting();

    DatabaseReference reference() const;
    DatabaseReference referenceWithPath(const QString &path) const;
    const DatabaseSettings &settings() const { return settings_; }

    ~Database();

private:
    Database(const DatabaseSettings &settings, std::shared_ptr<DatabaseBackend> backend);

    DatabaseSettings settings_;
    std::shared_ptr<DatabaseBackend> backend_;
};
