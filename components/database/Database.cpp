/*
 * Implements the database client's value types: snapshots that expose a read's children in query
 * order, queries whose parameters are copied on each change and then shared unchanged, references
 * that extend or trim a path, and the process-wide database that owns the back end. Queries and
 * references hold the back end weakly and lock it only for one read or write call, so dropping the
 * configured Database leaves them inert. A read is checked for path, then parameters, then a live
 * back end before the back end's read runs, and its result is wrapped in a DataSnapshot keyed by
 * the last path segment.
 */
#include "components/database/Database.h"

#include "components/database/DatabaseBackend.h"
#include "components/database/DatabaseLog.h"
#include "components/database/DatabaseOrdering.h"
#include "components/database/DatabaseQueryParams.h"
#include "components/database/DatabaseTree.h"
#include "components/database/EmbeddedBackend.h"
#include "components/database/HostedBackend.h"
#include "components/database/PushId.h"
#include "components/database/SampleCatalogue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"

#include <QDir>

#include <algorithm>

// ---- DataSnapshot

DataSnapshot::DataSnapshot(QString key, QJsonValue value, std::optional<QStringList> orderedKeys)
    : key_(std::move(key)),
      value_(value.isUndefined() ? QJsonValue() : std::move(value)),
      orderedKeys_(std::move(orderedKeys))
{
}

// A query result brings its keys already in delivery order; otherwise the node's keys are sorted
// by the service's key rule, so an object with keys "10", "9" and "b" gives "9", "10", "b".
QStringList DataSnapshot::childKeys() const
{
    if (orderedKeys_)
        return *orderedKeys_;
    QStringList keys = DatabaseOrdering::childKeys(value_);
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return DatabaseOrdering::compareKeys(a, b) < 0;
    });
    return keys;
}

std::vector<DataSnapshot> DataSnapshot::children() const
{
    std::vector<DataSnapshot> out;
    // Child snapshots get no ordered keys, so their own children always come back in plain key
    // order.
    for (const QString &key : childKeys())
        out.emplace_back(key, DatabaseOrdering::childValue(value_, key));
    return out;
}

int DataSnapshot::childrenCount() const
{
    // Counts without sorting; for a query result this is the number of delivered keys, not of the
    // node's children.
    return orderedKeys_ ? int(orderedKeys_->size())
                        : int(DatabaseOrdering::childKeys(value_).size());
}

DataSnapshot DataSnapshot::childSnapshotForPath(const QString &path) const
{
    QStringList segments;
    // An invalid segment, or a path with no segments such as "/", yields a null snapshot keyed by
    // the text as given. On {"a":{"b":1}} the path "a/b" gives key "b" and value 1.
    if (!DatabaseTree::splitPath(path, &segments) || segments.isEmpty())
        return DataSnapshot(path, QJsonValue());
    return DataSnapshot(segments.last(), DatabaseTree::valueAt(value_, segments));
}

bool DataSnapshot::hasChild(const QString &path) const
{
    // A child holding null counts as absent, as does any path splitPath refuses.
    return childSnapshotForPath(path).exists();
}

// ---- DatabaseQuery

DatabaseQuery::DatabaseQuery() : params_(std::make_shared<DatabaseQueryParams>()) {}

DatabaseQuery::DatabaseQuery(std::weak_ptr<DatabaseBackend> backend, QStringList path)
    : backend_(std::move(backend)), path_(std::move(path)),
      params_(std::make_shared<DatabaseQueryParams>())
{
}

// The delegated copy keeps backend, path and validPath_; only the parameters are swapped.
DatabaseQuery::DatabaseQuery(const DatabaseQuery &base, std::shared_ptr<const DatabaseQueryParams> params)
    : DatabaseQuery(base)
{
    params_ = std::move(params);
}

static DatabaseQuery changed(const DatabaseQuery &q, const DatabaseQueryParams &base,
                             const std::function<void(DatabaseQueryParams &)> &change)
{
    // The current parameters are copied before the change, so the query this was called on keeps
    // its shared parameters untouched.
    auto params = std::make_shared<DatabaseQueryParams>(base);
    change(*params);
    // The parameter constructor is protected, so it is reached through a local derived type. The
    // result is a plain DatabaseQuery, so ordering a reference yields a query without child() or
    // setValue().
    struct Maker : DatabaseQuery {
        Maker(const DatabaseQuery &q, std::shared_ptr<const DatabaseQueryParams> s)
            : DatabaseQuery(q, std::move(s)) {}
    };
    return Maker(q, std::move(params));
}

DatabaseQuery DatabaseQuery::queryOrderedByKey() const
{
    return changed(*this, *params_, [](DatabaseQueryParams &s) {
        s.order = DatabaseQueryParams::Order::key;
    });
}

DatabaseQuery DatabaseQuery::queryOrderedByChild(const QString &child) const
{
    return changed(*this, *params_, [child](DatabaseQueryParams &s) {
        s.order = DatabaseQueryParams::Order::child;
        s.child = child;
    });
}

DatabaseQuery DatabaseQuery::queryStartingAtValue(const QJsonValue &value) const
{
    // Bounds are not checked here; validateQueryParams judges them when the read is made.
    return changed(*this, *params_, [value](DatabaseQueryParams &s) { s.start = value; });
}

DatabaseQuery DatabaseQuery::queryEndingAtValue(const QJsonValue &value) const
{
    return changed(*this, *params_, [value](DatabaseQueryParams &s) { s.end = value; });
}

DatabaseQuery DatabaseQuery::queryLimitedToLast(int n) const
{
    // A non-positive n is accepted here and refused with code 1 when the read is made.
    return changed(*this, *params_, [n](DatabaseQueryParams &s) { s.limitToLast = n; });
}

QString DatabaseQuery::path() const
{
    return path_.join(QLatin1Char('/'));
}

void DatabaseQuery::observeSingleEventOfType(DataEventType type, DataSnapshotBlock completion) const
{
    observeSingleEventOfType(type, std::move(completion), {});
}

void DatabaseQuery::observeSingleEventOfType(DataEventType, DataSnapshotBlock completion,
                                             DataCancelBlock cancel) const
{
    // The event type is ignored, value being its only kind. The first failing check decides the
    // reason reported with code 1.
    const QString where = databasePathText(path_);
    // Refusals are answered on a later turn, as every other answer is.
    const auto refuse = [&](const QString &why) {
        qCWarning(lcDatabase).noquote() << "Database read of" << where << "refused:" << why;
        if (cancel)
            NSRunLoop::dispatchMain([cancel, why] { cancel(NSError(kDatabaseErrorDomain, 1, why)); });
    };
    if (!validPath_) {
        refuse(QStringLiteral("invalid path"));
        return;
    }
    const QString problem = validateQueryParams(*params_);
    // An empty child name is reported by validateQueryParams; a non-empty name that keys may not
    // hold is reported as "invalid child".
    if (!problem.isEmpty()
        || (params_->order == DatabaseQueryParams::Order::child
            && !DatabaseTree::isValidKey(params_->child))) {
        refuse(problem.isEmpty() ? QStringLiteral("invalid child") : problem);
        return;
    }
    // The locked pointer keeps the back end alive until read() returns.
    const auto backend = backend_.lock();
    if (!backend) {
        refuse(QStringLiteral("closed"));
        return;
    }
    // A missing completion becomes a no-op so the back end still receives a callable.
    if (!completion)
        completion = [](const DataSnapshot &) {};
    const QString key = path_.isEmpty() ? QString() : path_.last();
    DatabaseBackend::ReadFailed failed;
    if (cancel)
        failed = [cancel](const QString &why) { cancel(NSError(kDatabaseErrorDomain, 2, why)); };
    // Key and completion are captured by value because the answer arrives later, when this query
    // may be gone.
    backend->read(path_, *params_, [key, completion](const QJsonValue &value,
                                                    const std::optional<QStringList> &keys) {
        completion(DataSnapshot(key, value, keys));
    }, std::move(failed));
}

// ---- DatabaseReference

DatabaseReference DatabaseReference::child(const QString &path) const
{
    DatabaseReference r(backend_, path_);
    QStringList segments;
    // Once false, validPath_ stays false for every descendant. On a refused path the segments are
    // empty, so the path stays put: at "a", child("b//c") gives "a/b/c", while child("x.y") stays
    // at "a" marked invalid.
    r.validPath_ = validPath_ && DatabaseTree::splitPath(path, &segments);
    r.path_ += segments;
    return r;
}

DatabaseReference DatabaseReference::childByAutoId() const
{
    return child(generatePushId());
}

DatabaseReference DatabaseReference::parent() const
{
    // The max keeps the length at zero for the root, so the root's parent is the root.
    DatabaseReference r(backend_, path_.mid(0, std::max<qsizetype>(0, path_.size() - 1)));
    r.validPath_ = validPath_;
    return r;
}

DatabaseReference DatabaseReference::root() const
{
    // A new root reference starts with validPath_ true, even when this one was invalid.
    return DatabaseReference(backend_, {});
}

QString DatabaseReference::key() const
{
    return path_.isEmpty() ? QString() : path_.last();
}

void DatabaseReference::setValue(const QJsonValue &value) const
{
    // Refusals are only logged; setValue gives the caller no answer either way.
    if (!validPath_) {
        qCWarning(lcDatabase).noquote()
            << "Database write of" << databasePathText(path_) << "refused: invalid path";
        return;
    }
    const auto backend = backend_.lock();
    if (!backend) {
        qCWarning(lcDatabase).noquote()
            << "Database write of" << databasePathText(path_) << "refused: closed";
        return;
    }
    backend->write(path_, value);
}

// ---- Database

namespace {
// Process-wide holder of the current database, and of whether database() created it implicitly.
struct Configured {
    std::unique_ptr<Database> database;
    bool implicit = false;
    QString home; // the app home an implicit database was opened in
};
Configured &configured()
{
    static Configured c;
    return c;
}
} // namespace

Database::Database(const DatabaseSettings &settings, std::shared_ptr<DatabaseBackend> backend)
    : settings_(settings), backend_(std::move(backend))
{
}

Database::~Database() = default;

void Database::configure(const DatabaseSettings &settings,
                         std::shared_ptr<DatabaseTokenSource> tokenSource)
{
    Configured &c = configured();
    c.database.reset(); // the old store closes before a new one may open the same folder
    std::shared_ptr<DatabaseBackend> backend;
    if (settings.backend == DatabaseSettings::Backend::hosted) {
        backend = std::make_shared<HostedBackend>(settings.hostedURL, std::move(tokenSource),
                                                  settings.replyLimits);
    } else {
        const QString folder = settings.storePath.isEmpty()
            ? AppHome::path() + QStringLiteral("/Database")
            : settings.storePath;
        backend = std::make_shared<EmbeddedBackend>(
            folder, settings.importSampleCatalogue ? SampleCatalogue::defaultFolder() : QString());
    }
    // An explicit configuration is never replaced by database() when the app home changes.
    c.database.reset(new Database(settings, std::move(backend)));
    c.implicit = false;
}

Database *Database::database()
{
    Configured &c = configured();
    // An implicit default is rebuilt when AppHome::path() differs from the home it was opened in,
    // so each home gets its own store.
    if (!c.database || (c.implicit && c.home != AppHome::path())) {
        configure(DatabaseSettings());
        // configure() clears implicit, so the flag must be set after the call.
        c.implicit = true;
        c.home = AppHome::path();
    }
    return c.database.get();
}

void Database::resetForTesting()
{
    // The home is left as it was; with no database, the next database() opens a new default
    // anyway.
    configured().database.reset();
    configured().implicit = false;
}

DatabaseReference Database::reference() const
{
    return DatabaseReference(backend_, {});
}

DatabaseReference Database::referenceWithPath(const QString &path) const
{
    // An invalid segment yields a reference to the root that refuses reads and writes.
    return reference().child(path);
}
