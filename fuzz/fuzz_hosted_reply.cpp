// fuzz-links: mirvo_services
// The hosted service's read replies: any body decodes, with the query's ordering applied, or is
// refused; never a crash, and within bounded time. The first byte picks the query.
#include "components/database/HostedRead.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    DatabaseQueryParams params;
    const uint8_t pick = data[0];
    if (pick & 1)
        params.limitToLast = 1 + (pick >> 4);
    switch ((pick >> 1) & 3) {
    case 1:
        params.order = DatabaseQueryParams::Order::key;
        break;
    case 2:
        params.order = DatabaseQueryParams::Order::child;
        params.child = QStringLiteral("type");
        params.start = QJsonValue(QStringLiteral("a"));
        params.end = QJsonValue(QStringLiteral("a") + QChar(0xF8FF));
        break;
    case 3:
        params.order = DatabaseQueryParams::Order::child;
        params.child = QStringLiteral("title");
        params.end = QJsonValue(3);
        break;
    default:
        break;
    }
    QString error;
    (void)HostedRead::decodeRead(QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                          qsizetype(size - 1)),
                                  params, &error);
    return 0;
}
