/*
 * Finds resources compiled in under the ":/" prefix, turns them into qrc URLs, and reads localized
 * texts from JSON string tables, each cached by path in a static map used only on the main thread.
 */
#include "platform/foundation/NSBundle.h"

#include "platform/foundation/Assert.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

NSBundle &NSBundle::mainBundle()
{
    static NSBundle bundle;
    return bundle;
}

std::optional<QString> NSBundle::pathForResource(const QString &name, const QString &ext) const
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return std::nullopt;
    QString file = name;
    if (!ext.isEmpty())
        file += '.' + ext;
    // Name "icon" with ext "png" gives ":/icon.png"; a folder at that path counts as missing.
    const QString path = ":/" + file;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    return path;
}

std::optional<NSURL> NSBundle::URLForResource(const QString &name, const QString &ext) const
{
    const auto path = pathForResource(name, ext);
    if (!path)
        return std::nullopt;
    QUrl url;
    url.setScheme("qrc");
    // Dropping the leading ':' turns ":/icon.png" into the path "/icon.png", so the URL is
    // qrc:/icon.png; NSFileManager::contentsOfURL puts the ':' back when reading.
    url.setPath(path->mid(1));
    return NSURL::fromQUrl(url);
}

QString NSBundle::localizedStringForKey(const QString &key, const QString &value) const
{
    return localizedStringFromTable(QStringLiteral(":/Localizable.json"), key, value);
}

QString NSBundle::localizedStringFromTable(const QString &tablePath, const QString &key,
                                           const QString &value)
{
    // Each table is read on first use, and only ever on the main thread, where texts are shown.
    MIRVO_ASSERT_MAIN_THREAD();
    static QHash<QString, QJsonObject> tables;
    auto found = tables.constFind(tablePath);
    // A table that cannot be opened, is too large or is not a JSON object is cached empty, so it
    // is never reread and every key gets the fallback.
    if (found == tables.constEnd()) {
        QJsonObject table;
        QFile file(tablePath);
        // A string table is a few hundred bytes; anything far larger is not one.
        if (file.open(QIODevice::ReadOnly) && file.size() <= 256 * 1024)
            table = QJsonDocument::fromJson(file.readAll()).object();
        found = tables.insert(tablePath, table);
    }
    const QJsonValue text = found->value(key);
    return text.isString() ? text.toString() : value;
}
