#pragma once

#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <optional>

struct DatabaseQueryParams;

// One way of reaching the catalogue. Paths arrive validated.
class DatabaseBackend {
public:
    using ReadDone = std::function<void(const QJsonValue &value,
                                        const std::optional<QStringList> &orderedKeys)>;
    // Why a read failed, in words for the log (never the URL or a credential).
    using ReadFailed = std::function<void(const QString &why)>;
    virtual ~DatabaseBackend() = default;
    // Calls done on the main thread, once, only when the read succeeds; a failure is logged and,
    // when failed is given, reported to it on the main thread, once. Exactly one of the two runs
    // (none when the database is closed first).
    virtual void read(const QStringList &path, const DatabaseQueryParams &params, ReadDone done,
                      ReadFailed failed) = 0;
    // Not confirmed; a failure is logged once with the path.
    virtual void write(const QStringList &path, const QJsonValue &value) = 0;
};

// "/Home/abc" for diagnostics.
inline QString databasePathText(const QStringList &path)
{
    return QLatin1Char('/') + path.join(QLatin1Char('/'));
}
