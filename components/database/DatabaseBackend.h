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
    virtual ~DatabaseBackend() = default;
    // Calls done on the main thread, once, only when the read succeeds; failures are logged.
    virtual void read(const QStringList &path, const DatabaseQueryParams &params, ReadDone done) = 0;
    // Not confirmed; a failure is logged once with the path.
    virtual void write(const QStringList &path, const QJsonValue &value) = 0;
};

// "/Home/abc" for diagnostics.
inline QString databasePathText(const QStringList &path)
{
    return QLatin1Char('/') + path.join(QLatin1Char('/'));
}
