/*
 * Turns a reply body into a value. For a non-default query it computes the children's keys in the
 * query's order and keeps only those children.
 */
#include "components/database/HostedRead.h"

#include "components/database/DatabaseOrdering.h"
#include "components/database/DatabaseTree.h"

#include <QJsonObject>

namespace HostedRead {

std::optional<ReadAnswer> decodeRead(const QByteArray &body, const DatabaseQueryParams &params,
                                     QString *error)
{
    ReadAnswer answer;
    if (!DatabaseTree::parseJson(body, &answer.value, error))
        return std::nullopt;
    if (!params.isDefault()) {
        answer.orderedKeys = DatabaseOrdering::orderedChildKeys(answer.value, params);
        answer.value = DatabaseOrdering::selectChildren(answer.value, *answer.orderedKeys);
    } else if (answer.value.isObject() && answer.value.toObject().isEmpty()) {
        answer.value = QJsonValue();
    }
    return answer;
}

} // namespace HostedRead
