#pragma once

#include "components/database/DatabaseQueryParams.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace HostedRead {

// A read's answer decoded: the value and, for a query, its children's keys in the query's order
// (the service's replies carry none). None, with the reason, for a body that is not one JSON
// value. Runs on any thread.
struct ReadAnswer {
    QJsonValue value;
    std::optional<QStringList> orderedKeys;
};
std::optional<ReadAnswer> decodeRead(const QByteArray &body, const DatabaseQueryParams &params,
                                     QString *error);

} // namespace HostedRead
