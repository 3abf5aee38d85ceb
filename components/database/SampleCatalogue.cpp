#include "components/database/SampleCatalogue.h"

#include "components/database/Database.h"
#include "components/database/DatabaseOrdering.h"
#include "components/database/DatabaseTree.h"
#include "components/database/EmbeddedStore.h"
#include "platform/foundation/AppHome.h"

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
    return AppHome::path() + QStringLiteral("/Sample");
}

static QString folderURLPrefix(const QString &folder)
{
    return QUrl::fromLocalFile(QDir(folder).absolutePath()).toString(QUrl::FullyEncoded)
        + QLatin1Char('/');
}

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

static bool copyFiles(const QString &folder, QString *error)
{
    const QString source = QString::fromLatin1(kBundle) + QStringLiteral("/files");
    const QByteArray prefix = folderURLPrefix(folder).toUtf8();
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString target = folder + from.mid(source.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A copy cut short is redone: the store stays empty until the import after it.
        QFile in(from);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot copy ") + from.mid(source.size() + 1);
            return false;
        }
        QByteArray bytes = in.readAll();
        if (isText(from))
            bytes.replace(placeholderPrefix().toUtf8(), prefix);
        if (out.write(bytes) != bytes.size()) {
            *error = QStringLiteral("cannot write ") + target;
            return false;
        }
    }
    return true;
}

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
        if (!store.write({it.key()}, QJsonValue(), error))
            return -1;
        std::vector<std::pair<QString, QJsonValue>> batch;
        for (const QString &key : DatabaseOrdering::childKeys(node)) {
            if (!DatabaseTree::isValidKey(key))
                continue;
            batch.emplace_back(key, DatabaseOrdering::childValue(node, key));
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
    return store.isEmpty() || store.meta(QLatin1String(kSeedingMark)) == QLatin1String("importing");
}

bool seed(EmbeddedStore &store, const QString &folder, QString *error)
{
    QFile file(QString::fromLatin1(kBundle) + QStringLiteral("/catalogue.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no bundled catalogue");
        return false;
    }
    QJsonValue catalogue;
    if (!DatabaseTree::parseJson(file.readAll(), &catalogue, error) || !copyFiles(folder, error))
        return false;
    store.setMeta(QLatin1String(kSeedingMark), QStringLiteral("importing"));
    if (importTree(store, rewritten(catalogue, folder), error) < 0)
        return false;
    store.setMeta(QLatin1String(kSeedingMark), QStringLiteral("done"));
    return true;
}

} // namespace SampleCatalogue

bool isAllowedLocalURL(const QString &text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    const bool local = scheme.isEmpty() || scheme == QLatin1String("file")
        || scheme == QLatin1String("qrc") || scheme.size() == 1; // "c:" is a drive
    if (!local)
        return url.isValid();
    if (scheme != QLatin1String("file") || !url.isLocalFile())
        return false;
    // Resolve "..", symbolic links and the like before comparing folders.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    const QString folder = QFileInfo(SampleCatalogue::defaultFolder()).canonicalFilePath();
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}
