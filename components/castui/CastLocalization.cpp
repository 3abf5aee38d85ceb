#include "CastLocalization.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QString CastLocalizedString(const QString &key, const QString &fallback)
{
    static const QJsonObject table = [] {
        QFile file(QStringLiteral(":/casting/Localizable.json"));
        if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QJsonValue value = table.value(key);
    return value.isString() ? value.toString() : fallback;
}
