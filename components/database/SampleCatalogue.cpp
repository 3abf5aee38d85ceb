/*
 * Seeds the embedded store from a catalogue and files bundled as resources, rewriting the
 * placeholder prefix to the file URL of the folder the files are copied to. seed copies the files,
 * sets the "sample" meta mark to "importing", imports the tree and then sets it to "done".
 * needsSeeding treats a leftover "importing" as an import cut short. holdsSample reads the mark,
 * or infers it once from the stored records and records the result; markReplaced sets it to
 * "replaced". restoreMissing and completeFiles put back records and files that have gone missing.
 */
#include "components/database/SampleCatalogue.h"

#include "components/database/Database.h"
#include "components/database/DatabaseOrdering.h"
#include "components/database/DatabaseTree.h"
#include "components/database/EmbeddedStore.h"
#include "components/net/LocalURL.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace SampleCatalogue {

static const char kBundle[] = ":/sample";

QString placeholderPrefix()
{
    return QStringLiteral("mirvo-sample:/");
}

QString defaultFolder()
{
    return sampleFolder();
}

static QString folderURLPrefix(const QString &folder)
{
    return QUrl::fromLocalFile(QDir(folder).absolutePath()).toString(QUrl::FullyEncoded)
        + QLatin1Char('/');
}

// Recursive. Every occurrence of the prefix inside string values is replaced, object keys are left
// unchanged, and numbers, booleans and null pass through as they are.
QJsonValue rewritten(const QJsonValue &value, const QString &folder)
{
    if (value.isString()) {
        QString s = value.toString();
        return s.replace(placeholderPrefix(), folderURLPrefix(folder));
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            a[i] = rewritten(a[i], folder);
        return a;
    }
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = rewritten(it.value(), folder);
        return o;
    }
    return value;
}

static bool isText(const QString &name)
{
    return name.endsWith(QLatin1String(".html")) || name.endsWith(QLatin1String(".m3u"))
        || name.endsWith(QLatin1String(".m3u8"));
}

static QString filesSource()
{
    return QString::fromLatin1(kBundle) + QStringLiteral("/files");
}

// What the copy of a bundled file holds: text files name the folder they were copied to.
static QByteArray copiedBytes(const QString &from, const QString &folder)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = in.readAll();
    // Only these text types are rewritten; every other file is copied byte for byte.
    if (isText(from))
        bytes.replace(placeholderPrefix().toUtf8(), folderURLPrefix(folder).toUtf8());
    return bytes;
}

// Copies the bundled files; with onlyIncomplete, only those whose copy is missing or of
// another size (a copy cut short, or written to a full disk). Returns the number copied, -1 on
// failure. Every write is checked up to the close, where a full disk often shows first.
static int copyFiles(const QString &folder, bool onlyIncomplete, QString *error)
{
    const QString source = filesSource();
    int copied = 0;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The copy sits at the same relative path under folder as the file has under the bundle's
        // files directory.
        const QString target = folder + from.mid(source.size());
        const QByteArray bytes = copiedBytes(from, folder);
        const QFileInfo existing(target);
        // The size is compared with the rewritten bytes, so a text file counts as complete only at
        // the size its rewriting gives for this folder.
        if (onlyIncomplete && existing.isFile() && existing.size() == bytes.size())
            continue;
        QDir().mkpath(existing.absolutePath());
        // A copy cut short is redone: the store stays empty until the import after it.
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            *error = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
            return -1;
        }
        out.close();
        // close flushes what is left, so its error is checked separately.
        if (out.error() != QFileDevice::NoError) {
            *error = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
            return -1;
        }
        ++copied;
    }
    return copied;
}

int completeFiles(const QString &folder, QString *error)
{
    return copyFiles(folder, true, error);
}

static bool readBundledCatalogue(const QString &folder, QJsonValue *catalogue, QString *error)
{
    QFile file(QString::fromLatin1(kBundle) + QStringLiteral("/catalogue.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no bundled catalogue");
        return false;
    }
    if (!DatabaseTree::parseJson(file.readAll(), catalogue, error))
        return false;
    *catalogue = rewritten(*catalogue, folder);
    return true;
}

// Top-level scalars are written only when the stored value is null. For each object or array node,
// the missing children go into one putChildren batch, and the ones already present are counted in
// present. Returns the number of records restored, or -1 on damage or a failed write.
qint64 restoreMissing(EmbeddedStore &store, const QString &folder, QString *error, qint64 *present)
{
    QJsonValue catalogue;
    if (!readBundledCatalogue(folder, &catalogue, error))
        return -1;
    const QJsonObject nodes = catalogue.toObject();
    qint64 restored = 0;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        const QJsonValue node = it.value();
        if (!node.isObject() && !node.isArray()) {
            const DatabaseReadResult stored = store.read({it.key()}, {});
            if (stored.damaged)
                return -1;
            if (stored.value.isNull()) {
                if (!store.write({it.key()}, node, error))
                    return -1;
                ++restored;
            }
            continue;
        }
        std::vector<std::pair<QString, QJsonValue>> missing;
        for (const QString &key : DatabaseOrdering::childKeys(node)) {
            const DatabaseReadResult stored = store.read({it.key(), key}, {});
            if (stored.damaged) {
                *error = stored.error;
                return -1;
            }
            // A record a repair salvaged half of reads as an empty object: also missing.
            if (DatabaseTree::normalized(stored.value).isNull() && DatabaseTree::isValidKey(key))
                missing.emplace_back(key, DatabaseOrdering::childValue(node, key));
            else if (present)
                ++*present;
        }
        if (!missing.empty() && !store.putChildren(it.key(), missing, error))
            return -1;
        restored += qint64(missing.size());
    }
    return restored;
}

// Top-level entries with invalid keys are skipped. Scalars are written directly. Each object or
// array node is cleared and then filled in batches. Returns the number of records written.
qint64 importTree(EmbeddedStore &store, const QJsonValue &root, QString *error)
{
    if (!root.isObject()) {
        *error = QStringLiteral("the catalogue is not a JSON object");
        return -1;
    }
    const QJsonObject nodes = root.toObject();
    qint64 written = 0;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (!DatabaseTree::isValidKey(it.key()))
            continue;
        const QJsonValue node = it.value();
        if (!node.isObject() && !node.isArray()) {
            if (!store.write({it.key()}, node, error))
                return -1;
            ++written;
            continue;
        }
        // Clearing the node first is what makes passing nodeWasEmpty true to putChildren hold, so
        // no old index entries are looked up.
        if (!store.write({it.key()}, QJsonValue(), error))
            return -1;
        std::vector<std::pair<QString, QJsonValue>> batch;
        for (const QString &key : DatabaseOrdering::childKeys(node)) {
            if (!DatabaseTree::isValidKey(key))
                continue;
            batch.emplace_back(key, DatabaseOrdering::childValue(node, key));
            // A node's children are written in batches of at most 5000 rather than one batch per
            // node.
            if (batch.size() == 5000) {
                if (!store.putChildren(it.key(), batch, error, true))
                    return -1;
                written += qint64(batch.size());
                batch.clear();
            }
        }
        if (!batch.empty() && !store.putChildren(it.key(), batch, error, true))
            return -1;
        written += qint64(batch.size());
    }
    return written;
}

static const char kSeedingMark[] = "sample";

bool needsSeeding(const EmbeddedStore &store)
{
    // True for an empty store, and also when an earlier seed stopped after setting "importing".
    return store.isEmpty() || store.meta(QLatin1String(kSeedingMark)) == QLatin1String("importing");
}

bool holdsSample(EmbeddedStore &store, const QString &folder)
{
    const QString mark = store.meta(QLatin1String(kSeedingMark));
    // Any mark but "replaced" ("importing" or "done") counts as the sample.
    if (!mark.isEmpty())
        return mark != QLatin1String("replaced");
    QJsonValue catalogue;
    QString error;
    if (!readBundledCatalogue(folder, &catalogue, &error))
        return false; // nothing to tell by, nor to import from
    const QJsonObject nodes = catalogue.toObject();
    bool sample = false, anyRecord = false;
    for (auto it = nodes.begin(); it != nodes.end() && !sample; ++it) {
        if (!it.value().isObject() && !it.value().isArray())
            continue;
        anyRecord = anyRecord || !store.read({it.key()}, {}).value.isNull();
        for (const QString &key : DatabaseOrdering::childKeys(it.value()))
            if (!store.read({it.key(), key}, {}).value.isNull()) {
                sample = true;
                break;
            }
    }
    // The store counts as the sample if it holds a child of any bundled node, or if none of the
    // bundled object nodes is stored at all. It counts as replaced only when those nodes exist but
    // hold none of the bundled keys.
    sample = sample || !anyRecord;
    // The verdict is recorded, so later calls return at the mark without reading records.
    store.setMeta(QLatin1String(kSeedingMark), sample ? QStringLiteral("done") : QStringLiteral("replaced"));
    return sample;
}

void markReplaced(EmbeddedStore &store)
{
    store.setMeta(QLatin1String(kSeedingMark), QStringLiteral("replaced"));
}

bool seed(EmbeddedStore &store, const QString &folder, QString *error, qint64 *imported)
{
    QJsonValue catalogue;
    if (!readBundledCatalogue(folder, &catalogue, error) || copyFiles(folder, false, error) < 0)
        return false;
    // The mark is set before importing, so a crash mid-import leaves "importing" and needsSeeding
    // asks for the seed again. "done" is written only after importTree succeeds.
    store.setMeta(QLatin1String(kSeedingMark), QStringLiteral("importing"));
    const qint64 written = importTree(store, catalogue, error);
    if (written < 0)
        return false;
    if (imported)
        *imported = written;
    store.setMeta(QLatin1String(kSeedingMark), QStringLiteral("done"));
    return true;
}

} // namespace SampleCatalogue
