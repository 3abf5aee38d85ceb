#include "platform/foundation/NSBundle.h"

#include <QFileInfo>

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
