#pragma once

#include "components/database/DatabaseQueryParams.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace leveldb {
class Cache;
class DB;
class FilterPolicy;
class WriteBatch;
} // namespace leveldb

struct DatabaseReadResult {
    bool ok = false;
    QString error;
    QJsonValue value;
    std::optional<QStringList> orderedKeys; // set for ordered queries
};

// The catalogue as JSON trees in LevelDB. Each child of a top-level node ("Home/<key>",
// "Banner/apk") is one record under a key whose byte order is the service's key order, so key
// queries seek; the children of indexed nodes also get one index entry per indexed child,
// written in the same batch as the record, so queries ordered by a child seek too.
// Thread-safe; writes are serialised.
class EmbeddedStore final {
public:
    using Indexes = QHash<QString, QStringList>; // node -> children it is ordered by

    // The catalogue's indexes: "Home" by "title", "lang", "model" and "type".
    static Indexes defaultIndexes();

    static std::unique_ptr<EmbeddedStore> open(const QString &folder, QString *error,
                                               Indexes indexes = defaultIndexes());
    ~EmbeddedStore();
    EmbeddedStore(const EmbeddedStore &) = delete;
    EmbeddedStore &operator=(const EmbeddedStore &) = delete;

    DatabaseReadResult read(const QStringList &path, const DatabaseQueryParams &params) const;
    bool write(const QStringList &path, const QJsonValue &value, QString *error);
    // Adds or replaces children of a top-level node in one batch (bulk import). nodeWasEmpty:
    // the caller knows none of them is stored yet, so no old index entries are looked for.
    bool putChildren(const QString &node, const std::vector<std::pair<QString, QJsonValue>> &children,
                     QString *error, bool nodeWasEmpty = false);

    bool isEmpty() const;
    // Settles the store after a bulk import (merges its files), so reads do not compete with
    // background compaction.
    void compact();
    bool isIndexed(const QString &node, const QString &child) const;
    const Indexes &indexes() const { return indexes_; }

    // Every stored record in key order: node, child key (null for a node that holds a scalar),
    // value. Returning false stops the walk.
    void forEachRecord(const std::function<bool(const QString &node, const QString *child,
                                                const QJsonValue &value)> &visit) const;

    QString meta(const QString &name) const;
    void setMeta(const QString &name, const QString &value);

private:
    EmbeddedStore() = default;
    std::optional<QJsonValue> getRecord(const std::string &key) const;
    QJsonValue readNode(const QString &node) const;
    QJsonValue readRoot() const;
    void removeNode(leveldb::WriteBatch &batch, const QString &node) const;
    void putNode(leveldb::WriteBatch &batch, const QString &node, const QJsonValue &value) const;
    void putChild(leveldb::WriteBatch &batch, const QString &node, const QString &child,
                  const std::optional<QJsonValue> &old, const QJsonValue &value) const;
    bool commit(leveldb::WriteBatch &batch, QString *error);
    bool queryByKey(const QString &node, const DatabaseQueryParams &params, DatabaseReadResult &r) const;
    bool queryByIndex(const QString &node, const DatabaseQueryParams &params,
                      DatabaseReadResult &r) const;

    std::unique_ptr<leveldb::DB> db_;
    std::unique_ptr<leveldb::Cache> cache_;
    std::unique_ptr<const leveldb::FilterPolicy> filter_;
    Indexes indexes_;
    std::mutex writeMutex_;
};
