/*
 * Keeps a JSON tree in LevelDB, one record per child of a top-level node, plus index entries for
 * chosen fields of chosen nodes. Reads either rebuild a node or the root from its record keys, or,
 * for an ordered query on one node, walk a key range (queryByKey) or an index range (queryByIndex)
 * and fetch only the page asked for. Writes build one WriteBatch under writeMutex_ that deletes
 * old records and index entries and puts new ones, so records and index entries change together on
 * commit. Any status other than ok or not-found latches damaged_ through check, and read then
 * reports damage in place of its result.
 */
#include "components/database/EmbeddedStore.h"

#include "components/database/DatabaseOrdering.h"
#include "components/database/DatabaseTree.h"
#include "components/database/KeyCodec.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

#include <leveldb/cache.h>
#include <leveldb/db.h>
#include <leveldb/filter_policy.h>
#include <leveldb/write_batch.h>

// Key layout:
//   'D' node               a top-level node that holds a scalar
//   'D' node child         one child of a top-level node (a catalogue record)
//   'I' node field value child   index entry (no value)
//   'M' name               store bookkeeping
namespace {

std::string recordPrefix(const QString &node)
{
    // A scalar node's record key is exactly this prefix, and every child record key starts with
    // it.
    std::string k("D");
    KeyCodec::appendKey(k, node);
    return k;
}

std::string recordKey(const QString &node, const QString &child)
{
    std::string k = recordPrefix(node);
    KeyCodec::appendKey(k, child);
    return k;
}

std::string indexPrefix(const QString &node, const QString &field)
{
    // An entry continues with the encoded field value and then the child key, which lets
    // queryByIndex walk a range of values.
    std::string k("I");
    KeyCodec::appendKey(k, node);
    KeyCodec::appendKey(k, field);
    return k;
}

// Records are kept as compact JSON: Qt reads it several times faster than its CBOR form.
std::string encode(const QJsonValue &value)
{
    QByteArray text;
    // Objects and arrays go through QJsonDocument. Scalars, which QJsonDocument cannot hold at the
    // top level, go through DatabaseTree::toJson.
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        text = DatabaseTree::toJson(value);
    return std::string(text.constData(), size_t(text.size()));
}

// Parses straight from the bytes LevelDB hands out (a block in its cache): no copy first.
QJsonValue decode(std::string_view bytes)
{
    // fromRawData wraps the bytes without copying, so text must not outlive them; the parsed value
    // is independent of them.
    const QByteArray text = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    if (!text.isEmpty() && (text[0] == '{' || text[0] == '[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        // A malformed container yields a null document, whose array() returns an empty array.
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    QJsonValue value;
    DatabaseTree::parseJson(text, &value);
    return value;
}

std::string_view view(const leveldb::Slice &s)
{
    return std::string_view(s.data(), s.size());
}

bool startsWith(const leveldb::Slice &s, const std::string &prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

std::string metaKey(const QString &name)
{
    // Meta names are appended without KeyCodec, and 'M' sorts after 'D' and 'I', so scans of
    // records and indexes never reach meta keys.
    std::string k("M");
    k.append(name.toStdString());
    return k;
}

QString toQString(const leveldb::Status &s)
{
    return QString::fromStdString(s.ToString());
}

// Every read checks the blocks it meets against their checksums.
leveldb::ReadOptions checked()
{
    leveldb::ReadOptions options;
    options.verify_checksums = true;
    return options;
}

leveldb::Options storeOptions(leveldb::Cache *cache, const leveldb::FilterPolicy *filter)
{
    leveldb::Options options;
    options.create_if_missing = true;
    // Damage found while opening (a torn or overwritten log) fails the open instead of
    // dropping what follows it unnoticed.
    options.paranoid_checks = true;
    options.block_cache = cache;
    options.filter_policy = filter;
    options.write_buffer_size = 32 << 20;
    // Pages are read walking backwards, and each step back re-reads a block from its last
    // restart point: closer restart points make that (and point lookups) a few per cent
    // cheaper for a little more space. Blocks written before keep theirs; both read alike.
    options.block_restart_interval = 4;
    return options;
}

} // namespace

EmbeddedStore::Indexes EmbeddedStore::defaultIndexes()
{
    return {{QStringLiteral("Home"),
             {QStringLiteral("title"), QStringLiteral("lang"), QStringLiteral("model"),
              QStringLiteral("type")}}};
}

// LevelDB finds its files through CURRENT. Without it, an open would make a new, empty store and
// delete every file of the old one as obsolete: a folder that holds store files but no CURRENT is
// damage, which a repair mends from the files themselves.
static bool lostItsCurrentFile(const QDir &dir)
{
    return !dir.exists(QStringLiteral("CURRENT"))
        && !dir.entryList({QStringLiteral("*.ldb"), QStringLiteral("*.sst"), QStringLiteral("*.log"),
                           QStringLiteral("MANIFEST-*")}, QDir::Files).isEmpty();
}

std::unique_ptr<EmbeddedStore> EmbeddedStore::open(const QString &folder, QString *error,
                                                   Indexes indexes, bool *damaged)
{
    // mkpath runs first, so a new folder opens as a new store and the CURRENT check fires only for
    // a folder that has leftover files.
    QDir().mkpath(folder);
    if (lostItsCurrentFile(QDir(folder))) {
        if (damaged)
            *damaged = true;
        if (error)
            *error = QStringLiteral("its CURRENT file is missing");
        return nullptr;
    }
    std::unique_ptr<EmbeddedStore> store(new EmbeddedStore);
    store->indexes_ = std::move(indexes);
    // The store owns a 64 MiB block cache and a Bloom filter with 10 bits per key, and both must
    // outlive db_, which the destructor closes first.
    store->cache_.reset(leveldb::NewLRUCache(64 << 20));
    store->filter_.reset(leveldb::NewBloomFilterPolicy(10));
    const leveldb::Options options = storeOptions(store->cache_.get(), store->filter_.get());
    leveldb::DB *db = nullptr;
    const leveldb::Status s = leveldb::DB::Open(options, QDir(folder).absolutePath().toStdString(), &db);
    if (damaged)
        *damaged = s.IsCorruption();
    if (!s.ok()) {
        if (error)
            *error = toQString(s);
        return nullptr;
    }
    store->db_.reset(db);
    return store;
}

bool EmbeddedStore::repair(const QString &folder, QString *error)
{
    std::unique_ptr<const leveldb::FilterPolicy> filter(leveldb::NewBloomFilterPolicy(10));
    leveldb::Options options = storeOptions(nullptr, filter.get());
    options.paranoid_checks = false; // salvage what reads, skip what does not
    const leveldb::Status s = leveldb::RepairDB(QDir(folder).absolutePath().toStdString(), options);
    if (!s.ok() && error)
        *error = toQString(s);
    return s.ok();
}

bool EmbeddedStore::check(const leveldb::Status &status) const
{
    // Not-found is an ordinary miss. Every other error latches damaged_, and nothing in this code
    // clears it.
    if (status.ok() || status.IsNotFound())
        return true;
    damaged_.store(true);
    return false;
}

bool EmbeddedStore::rebuildIndexes(QString *error)
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    leveldb::WriteBatch batch;
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(checked()));
    // All old index entries are deleted in a first batch, so entries for records lost in a repair
    // cannot survive.
    for (it->Seek("I"); it->Valid() && startsWith(it->key(), "I"); it->Next())
        batch.Delete(it->key());
    if (!check(it->status()) || !commit(batch, error))
        return false;
    batch.Clear();
    int pending = 0;
    for (auto node = indexes_.cbegin(); node != indexes_.cend(); ++node) {
        const std::string prefix = recordPrefix(node.key());
        for (it->Seek(prefix); it->Valid() && startsWith(it->key(), prefix); it->Next()) {
            size_t pos = prefix.size();
            QString child;
            // The key equal to the prefix is a scalar node's own record and has no child to index.
            if (it->key().size() == prefix.size() || !KeyCodec::readKey(view(it->key()), pos, &child))
                continue;
            const QJsonValue record = decode(view(it->value()));
            for (const QString &field : *node) {
                std::string k = indexPrefix(node.key(), field);
                // Every child gets one entry per indexed field, including a record that is not an
                // object or lacks the field.
                KeyCodec::appendValue(k, record.isObject() ? record.toObject().value(field) : QJsonValue());
                KeyCodec::appendKey(k, child);
                batch.Put(k, leveldb::Slice());
            }
            // Commits every 5000 records to keep each batch bounded. A failure after this point
            // leaves only the entries committed so far.
            if (++pending == 5000) {
                if (!commit(batch, error))
                    return false;
                batch.Clear();
                pending = 0;
            }
        }
        if (!check(it->status())) {
            if (error)
                *error = toQString(it->status());
            return false;
        }
    }
    return commit(batch, error);
}

EmbeddedStore::~EmbeddedStore()
{
    db_.reset(); // before the cache and filter it uses
}

bool EmbeddedStore::isIndexed(const QString &node, const QString &child) const
{
    const auto it = indexes_.constFind(node);
    return it != indexes_.constEnd() && it->contains(child);
}

std::optional<QJsonValue> EmbeddedStore::getRecord(const std::string &key) const
{
    std::string bytes;
    const leveldb::Status s = db_->Get(checked(), key, &bytes);
    // A damaged read and a miss both return nullopt; only damaged_ tells them apart.
    if (!check(s) || s.IsNotFound())
        return std::nullopt;
    return decode(bytes);
}

QJsonValue EmbeddedStore::readNode(const QString &node) const
{
    const std::string prefix = recordPrefix(node);
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(checked()));
    QJsonObject children;
    for (it->Seek(prefix); it->Valid() && startsWith(it->key(), prefix); it->Next()) {
        const std::string_view key = view(it->key());
        // The bare prefix sorts before all longer keys that start with it, so a scalar node
        // returns before any child is collected.
        if (key.size() == prefix.size())
            return decode(view(it->value())); // a scalar node has no children
        size_t pos = prefix.size();
        QString child;
        if (KeyCodec::readKey(key, pos, &child))
            children.insert(child, decode(view(it->value())));
    }
    // A damaged walk still returns what it read, and read discards it once damaged_ is set.
    check(it->status());
    // normalized can turn children keyed 0..n into an array, and a node with no children into
    // null.
    return DatabaseTree::normalized(children);
}

QJsonValue EmbeddedStore::readRoot() const
{
    QJsonObject root;
    QString last;
    // Records arrive grouped by node in key order, so each node is read once, on its first record,
    // with its own iterator.
    forEachRecord([&](const QString &node, const QString *, const QJsonValue &) {
        if (node != last)
            root.insert(node, readNode(node));
        last = node;
        return true;
    });
    return DatabaseTree::normalized(root);
}

DatabaseReadResult EmbeddedStore::readUnchecked(const QStringList &path,
                                                const DatabaseQueryParams &given) const
{
    DatabaseReadResult r;
    const DatabaseQueryParams params = given.effective();
    r.error = validateQueryParams(params);
    if (!r.error.isEmpty())
        return r;
    r.ok = true;
    // Only ordered queries on a single node use the range walks. The root, deeper paths and a node
    // holding a scalar (queryByKey returns false) fall back to reading the whole value and
    // ordering it in memory.
    if (path.size() == 1 && !params.isDefault()) {
        if (params.order == DatabaseQueryParams::Order::key && queryByKey(path[0], params, r))
            return r;
        // Ordering by a child field that this node does not index also falls back.
        if (params.order == DatabaseQueryParams::Order::child && isIndexed(path[0], params.child)
            && queryByIndex(path[0], params, r))
            return r;
    }
    QJsonValue value;
    // The root is rebuilt from every node and a node from its records. A deeper path reads one
    // child record and walks the rest of the path inside its JSON from index 2, and a missing
    // record reads as null.
    if (path.isEmpty())
        value = readRoot();
    else if (path.size() == 1)
        value = readNode(path[0]);
    else
        value = DatabaseTree::valueAt(getRecord(recordKey(path[0], path[1])).value_or(QJsonValue()),
                                      path, 2);
    if (params.isDefault()) {
        r.value = value;
    } else {
        r.orderedKeys = DatabaseOrdering::orderedChildKeys(value, params);
        r.value = DatabaseOrdering::selectChildren(value, *r.orderedKeys);
    }
    return r;
}

DatabaseReadResult EmbeddedStore::read(const QStringList &path, const DatabaseQueryParams &params) const
{
    DatabaseReadResult r = readUnchecked(path, params);
    // Once any check has latched damaged_, during this read or earlier, the whole result is
    // replaced, so a partial tree is never returned.
    if (damaged_.load()) {
        r = DatabaseReadResult();
        r.damaged = true;
        r.error = QStringLiteral("the store is damaged");
    }
    return r;
}

// Visits the entries of [lo, hiExclusive): all of them in ascending order, or with a limit only
// the last `limit`, found by walking back from the top (so in descending order), so a page
// costs the same wherever it lies. The slices are valid only during the visit.
template <typename Visit>
static leveldb::Status scanRange(leveldb::DB *db, const std::string &lo, const std::string &hiExclusive,
                                 std::optional<int> limit, Visit visit)
{
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(checked()));
    if (!limit) {
        for (it->Seek(lo); it->Valid() && it->key().compare(hiExclusive) < 0; it->Next())
            visit(it->key(), it->value());
        return it->status();
    }
    // Seek lands on the first key at or after hiExclusive, and one step back is the last key
    // inside the range. When no key lies at or after hiExclusive, the walk starts from the store's
    // last key.
    it->Seek(hiExclusive);
    if (it->Valid())
        it->Prev();
    else
        it->SeekToLast();
    // For example, with keys b, c, d, e, lo b, hi e and limit 2, the walk visits d and then c.
    for (int taken = 0; it->Valid() && taken < *limit && it->key().compare(lo) >= 0; it->Prev()) {
        visit(it->key(), it->value());
        ++taken;
    }
    return it->status();
}

// The reply of an ordered query: the children in the order given, as one object.
static void deliver(std::vector<std::pair<QString, QJsonValue>> &children, bool descending,
                    DatabaseReadResult &r)
{
    // Descending walks are reversed, so the children end ascending in both cases. orderedKeys
    // keeps that order because a QJsonObject sorts its keys.
    if (descending)
        std::reverse(children.begin(), children.end());
    QJsonObject object;
    QStringList keys;
    keys.reserve(qsizetype(children.size()));
    for (auto &[key, value] : children) {
        object.insert(key, value);
        keys.append(std::move(key));
    }
    r.orderedKeys = std::move(keys);
    // An empty page is a null value, in line with the store keeping no empty containers.
    r.value = children.empty() ? QJsonValue() : QJsonValue(object);
}

bool EmbeddedStore::queryByKey(const QString &node, const DatabaseQueryParams &params,
                               DatabaseReadResult &r) const
{
    const std::string prefix = recordPrefix(node);
    std::string lo = prefix, hi = prefix;
    if (params.start)
        KeyCodec::appendKey(lo, params.start->toString());
    // start and end are read as child key strings. The NUL byte after the end key places that end
    // child below hiExclusive, so the end is inclusive.
    if (params.end) {
        KeyCodec::appendKey(hi, params.end->toString());
        hi.push_back('\0');
    } else {
        hi.push_back('\x03');
    }
    // Records are decoded as the walk meets them, from the iterator's own bytes.
    std::vector<std::pair<QString, QJsonValue>> children;
    const leveldb::Status walked = scanRange(db_.get(), lo, hi, params.limitToLast,
              [&](const leveldb::Slice &key, const leveldb::Slice &value) {
        size_t pos = prefix.size();
        QString child;
        // The bare prefix, a scalar node's record, is skipped because it has no child key.
        if (key.size() > prefix.size() && KeyCodec::readKey(view(key), pos, &child))
            children.emplace_back(std::move(child), decode(view(value)));
    });
    check(walked);
    // A node that holds a scalar has no children: only an empty walk needs to look for one.
    if (children.empty() && getRecord(prefix))
        return false;
    // An empty walk over a node that has no records still delivers a null value and an empty key
    // list.
    deliver(children, params.limitToLast.has_value(), r);
    return true;
}

bool EmbeddedStore::queryByIndex(const QString &node, const DatabaseQueryParams &params,
                                 DatabaseReadResult &r) const
{
    const std::string prefix = indexPrefix(node, params.child);
    std::string lo = prefix, hi = prefix;
    if (params.start)
        KeyCodec::appendValue(lo, *params.start);
    if (params.end)
        KeyCodec::appendValue(hi, *params.end);
    // The trailing 0xff after the end value, or after the prefix alone, raises the upper bound
    // above the entries filed under that value.
    hi.push_back('\xff');
    QStringList keys;
    const leveldb::Status walked = scanRange(db_.get(), lo, hi, params.limitToLast,
              [&](const leveldb::Slice &entry, const leveldb::Slice &) {
        size_t pos = prefix.size();
        QString child;
        // Each entry key is prefix, value, child: the value is skipped to reach the child key, and
        // entries that fail to decode are dropped.
        if (KeyCodec::skipValue(view(entry), pos) && KeyCodec::readKey(view(entry), pos, &child))
            keys << child;
    });
    check(walked);
    std::vector<std::pair<QString, QJsonValue>> children;
    children.reserve(size_t(keys.size()));
    // Records are fetched only for the keys of the page, in the walk's order.
    for (QString &key : keys) {
        std::optional<QJsonValue> value = getRecord(recordKey(node, key));
        if (value) // gone: a stale index entry is skipped
            children.emplace_back(std::move(key), std::move(*value));
    }
    deliver(children, params.limitToLast.has_value(), r);
    return true;
}

void EmbeddedStore::putChild(leveldb::WriteBatch &batch, const QString &node, const QString &child,
                             const std::optional<QJsonValue> &old, const QJsonValue &value) const
{
    // When old is given, its index entries are deleted first. If a field did not change, the
    // Delete and the Put hit the same key and the later Put wins in the batch. For example, a lang
    // change from en to fr deletes the entry under en and puts one under fr.
    const std::string key = recordKey(node, child);
    const auto fields = indexes_.value(node);
    for (const QString &field : fields) {
        auto entry = [&](const QJsonValue &record) {
            std::string k = indexPrefix(node, field);
            KeyCodec::appendValue(k, record.isObject() ? record.toObject().value(field) : QJsonValue());
            KeyCodec::appendKey(k, child);
            return k;
        };
        if (old)
            batch.Delete(entry(*old));
        if (!value.isNull())
            batch.Put(entry(value), leveldb::Slice());
    }
    if (value.isNull())
        batch.Delete(key);
    else
        batch.Put(key, encode(value));
}

void EmbeddedStore::removeNode(leveldb::WriteBatch &batch, const QString &node) const
{
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(checked()));
    // One iterator clears the node's records and then every index entry of the node across all its
    // fields.
    std::string prefixes[] = {recordPrefix(node), std::string("I")};
    KeyCodec::appendKey(prefixes[1], node);
    for (const std::string &prefix : prefixes)
        for (it->Seek(prefix); it->Valid() && startsWith(it->key(), prefix); it->Next())
            batch.Delete(it->key());
    check(it->status());
}

void EmbeddedStore::putNode(leveldb::WriteBatch &batch, const QString &node,
                            const QJsonValue &value) const
{
    if (value.isObject() || value.isArray()) {
        // Children are written with no old value, so the node must already have been removed, as
        // write does through removeNode.
        for (const QString &child : DatabaseOrdering::childKeys(value))
            putChild(batch, node, child, std::nullopt, DatabaseOrdering::childValue(value, child));
    } else if (!value.isNull()) {
        // A scalar node lives at the bare prefix key; a null value writes nothing.
        batch.Put(recordPrefix(node), encode(value));
    }
}

bool EmbeddedStore::commit(leveldb::WriteBatch &batch, QString *error)
{
    const leveldb::Status s = db_->Write(leveldb::WriteOptions(), &batch);
    if (!s.ok() && error)
        *error = toQString(s);
    return s.ok();
}

bool EmbeddedStore::write(const QStringList &path, const QJsonValue &given, QString *error)
{
    // Normalizing drops nulls and empty containers, so writing one of them removes the target.
    const QJsonValue value = DatabaseTree::normalized(given);
    std::lock_guard<std::mutex> lock(writeMutex_);
    leveldb::WriteBatch batch;
    if (path.isEmpty()) {
        QStringList nodes;
        // Node names are collected first, and each appears only once because records are sorted by
        // node.
        forEachRecord([&](const QString &node, const QString *, const QJsonValue &) {
            if (nodes.isEmpty() || nodes.last() != node)
                nodes << node;
            return true;
        });
        for (const QString &node : nodes)
            removeNode(batch, node);
        for (const QString &node : DatabaseOrdering::childKeys(value))
            putNode(batch, node, DatabaseOrdering::childValue(value, node));
    } else if (path.size() == 1) {
        removeNode(batch, path[0]);
        putNode(batch, path[0], value);
    } else {
        // A deeper write rewrites the whole child record. It reads the old record, applies the
        // change inside it with withValueAt, and swaps the old index entries for new ones.
        const std::string key = recordKey(path[0], path[1]);
        const std::optional<QJsonValue> old = getRecord(key);
        const QJsonValue record = path.size() == 2
            ? value
            : DatabaseTree::withValueAt(old.value_or(QJsonValue()), path, 2, value);
        batch.Delete(recordPrefix(path[0])); // a scalar node becomes a node with children
        putChild(batch, path[0], path[1], old, record);
    }
    return commit(batch, error);
}

bool EmbeddedStore::putChildren(const QString &node,
                                const std::vector<std::pair<QString, QJsonValue>> &children,
                                QString *error, bool nodeWasEmpty)
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    leveldb::WriteBatch batch;
    // Any scalar record is cleared, as in write. With nodeWasEmpty the caller promises that no
    // earlier child records exist, so no old value is read and no old index entry is deleted; if
    // the promise is wrong, stale index entries stay.
    batch.Delete(recordPrefix(node));
    for (const auto &[child, value] : children) {
        const QJsonValue v = DatabaseTree::normalized(value);
        putChild(batch, node, child,
                 nodeWasEmpty ? std::nullopt : getRecord(recordKey(node, child)), v);
    }
    return commit(batch, error);
}

void EmbeddedStore::compact()
{
    db_->CompactRange(nullptr, nullptr);
}

bool EmbeddedStore::isEmpty() const
{
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(checked()));
    // Only 'D' record keys count, so index and meta keys do not make the store non-empty.
    it->Seek("D");
    const bool found = it->Valid() && startsWith(it->key(), "D");
    check(it->status());
    return !found;
}

bool EmbeddedStore::forEachRecord(const std::function<bool(const QString &, const QString *,
                                                           const QJsonValue &)> &visit) const
{
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(checked()));
    for (it->Seek("D"); it->Valid() && startsWith(it->key(), "D"); it->Next()) {
        const std::string_view key = view(it->key());
        size_t pos = 1;
        QString node, child;
        if (!KeyCodec::readKey(key, pos, &node))
            continue;
        // A key with nothing after the node is the scalar node's record, which is visited with a
        // null child pointer.
        const bool hasChild = pos < key.size() && KeyCodec::readKey(key, pos, &child);
        // visit returning false stops the walk, and the iterator's status is still checked.
        if (!visit(node, hasChild ? &child : nullptr, decode(view(it->value()))))
            return check(it->status());
    }
    return check(it->status());
}

QString EmbeddedStore::meta(const QString &name) const
{
    std::string value;
    const leveldb::Status s = db_->Get(checked(), metaKey(name), &value);
    // A missing name and a damaged read both give an empty string.
    if (!check(s) || s.IsNotFound())
        return QString();
    return QString::fromStdString(value);
}

void EmbeddedStore::setMeta(const QString &name, const QString &value)
{
    db_->Put(leveldb::WriteOptions(), metaKey(name), value.toStdString());
}
