/*
 * Reads the bundle's JSON settings once and turns named values into text, with a user default
 * under overridePrefix taking precedence over the file. databaseSettings and castReplyLimits build
 * their settings from those texts, and replyLimits lets each limit be replaced by a positive
 * number.
 */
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
    // Only the first MiB is read; a cut or malformed document, or one whose top level is not an
    // object, gives an empty configuration.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1024 * 1024));
    return BackendConfiguration(doc.isObject() ? doc.object() : QJsonObject());
}

const BackendConfiguration &BackendConfiguration::shared()
{
    // Built on the first call and kept, so later edits to the file are not seen; overrides still
    // are, because value consults the user defaults on every call.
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
    // A JSON number becomes its shortest text, so 5 gives "5" and 2.5 gives "2.5"; arrays,
    // objects, null and absent names give "".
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
    settings.replyLimits = replyLimits("database", settings.replyLimits);
    return settings;
}

HostedReplyLimits BackendConfiguration::castReplyLimits() const
{
    // A renderer's description or SOAP reply is a few KiB; a TV answers within seconds or not at all.
    HostedReplyLimits limits;
    limits.maxBytes = 256 * 1024;
    limits.idleSeconds = 5;
    limits.deadlineSeconds = 10;
    return replyLimits("cast", limits);
}

HostedReplyLimits BackendConfiguration::replyLimits(const QString &prefix, HostedReplyLimits limits) const
{
    // Numbers given as texts; anything else keeps the default.
    const auto number = [&](const char *name, double fallback) {
        bool ok = false;
        const double v = value(prefix + QLatin1String(name)).toDouble(&ok);
        // Zero, negative and non-numeric texts keep the fallback: "3" gives 3, while "0", "-1" or
        // "abc" keep the default.
        return ok && v > 0 ? v : fallback;
    };
    limits.maxBytes = qint64(number("ReplyLimitBytes", double(limits.maxBytes)));
    limits.idleSeconds = number("IdleSeconds", limits.idleSeconds);
    limits.deadlineSeconds = number("DeadlineSeconds", limits.deadlineSeconds);
    return limits;
}
