#include "components/backend/BackendConfiguration.h"

#include "components/database/Database.h"
#include "platform/foundation/NSUserDefaults.h"

#include <QFile>
#include <QJsonDocument>

BackendConfiguration BackendConfiguration::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BackendConfiguration(QJsonObject());
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1024 * 1024));
    return BackendConfiguration(doc.isObject() ? doc.object() : QJsonObject());
}

const BackendConfiguration &BackendConfiguration::shared()
{
    static const BackendConfiguration configuration = fromFile(defaultPath);
    return configuration;
}

QString BackendConfiguration::value(const QString &name) const
{
    if (auto override = NSUserDefaults::standardUserDefaults().stringForKey(overridePrefix + name))
        return *override;
    const QJsonValue v = values_.value(name);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    return QString();
}

bool BackendConfiguration::isHosted() const
{
    return value("backend").trimmed().compare("hosted", Qt::CaseInsensitive) == 0;
}

DatabaseSettings BackendConfiguration::databaseSettings() const
{
    DatabaseSettings settings;
    settings.backend = isHosted() ? DatabaseSettings::Backend::hosted : DatabaseSettings::Backend::embedded;
    settings.hostedURL = value("databaseURL");
    settings.apiKey = value("apiKey");
    // Numbers given as texts; anything else keeps the default.
    const auto number = [this](const char *name, double fallback) {
        bool ok = false;
        const double v = value(name).toDouble(&ok);
        return ok && v > 0 ? v : fallback;
    };
    HostedReplyLimits &limits = settings.replyLimits;
    limits.maxBytes = qint64(number("databaseReplyLimitBytes", double(limits.maxBytes)));
    limits.idleSeconds = number("databaseIdleSeconds", limits.idleSeconds);
    limits.deadlineSeconds = number("databaseDeadlineSeconds", limits.deadlineSeconds);
    return settings;
}
