#pragma once

#include "components/database/DatabaseQueryParams.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace leveldb {
class Cache;
class Status;
class DB;
class FilterPolicy;
class WriteBatch;
} // namespace leveldb

struct DatabaseReadResult {
    bool ok = false;
    QString error;
    QJsonValue value;
    std::optional<QStringList> orderedKeys; // set for ordered queries
    bool damaged = false; // the store failed a checksum or could not read a block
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

    // Every read verifies checksums and the store runs LevelDB's paranoid checks, so damage is
    // an error, never a silently smaller catalogue. damaged (if given) tells an open that failed
    // on damage, which repair() may mend, from one that failed otherwise (the store in use). A
    // folder whose store files lost their CURRENT file is damage too: it is never opened as a
    // new store (which would delete the old files).
    static std::unique_ptr<EmbeddedStore> open(const QString &folder, QString *error,
                                               Indexes indexes = defaultIndexes(),
                                               bool *damaged = nullptr);
    // Salvages what can be read of a damaged store (the store must not be open).
    static bool repair(const QString &folder, QString *error);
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
    // Whether some read or walk met damage since the store was opened.
    bool isDamaged() const { return damaged_.load(); }
    // Rewrites every index entry from the records (after a repair, which may have kept an entry
    // whose record it lost, or the other way round).
    bool rebuildIndexes(QString *error);
    // Settles the store after a bulk import (merges its files), so reads do not compete with
    // background compaction.
    void compact();
    bool isIndexed(const QString &node, const QString &child) const;
    const Indexes &indexes() const { return indexes_; }

    // Every stored record in key order: node, child key (null for a node that holds a scalar),
    // value. Returning false stops the walk. False when the walk met damage.
    bool forEachRecord(const std::function<bool(const QString &node, const QString *child,
                                                const QJsonValue &value)> &visit) const;

    QString meta(const QString &name) const;
    void setMeta(const QString &name, const QString &value);

private:
    EmbeddedStore() = default;
    std::optional<QJsonValue> getRecord(const std::string &key) const;
    DatabaseReadResult readUnchecked(const QStringList &path, const DatabaseQueryParams &params) const;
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
    mutable std::atomic<bool> damaged_{false};
    // Records a status: anything but success or "not found" is damage.
    bool check(const leveldb::Status &status) const;
};
