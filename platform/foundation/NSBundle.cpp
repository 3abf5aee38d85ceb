#include "platform/foundation/NSBundle.h"

#include <QFile>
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
    url.setPath(path->mid(1));
    return NSURL::fromQUrl(url);
}

QString NSBundle::localizedStringForKey(const QString &key, const QString &value) const
{
    static const QJsonObject table = [] {
        QFile file(QStringLiteral(":/Localizable.json"));
        // A string table is a few hundred bytes; anything far larger is not one.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 256 * 1024)
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QJsonValue text = table.value(key);
    return text.isString() ? text.toString() : value;
}
