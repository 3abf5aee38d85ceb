// fuzz-links: mirvo_model
// The record rule on arbitrary JSON: a database value either makes a MovieModel or is skipped,
// never a crash; a model it makes survives the favourites encoding unchanged.
#include "model/Favourites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {
void check(const QJsonValue &value)
{
    const auto movie = MovieModel::fromRecord(value, QStringLiteral("k"));
    if (!movie)
        return;
    const auto bytes = Favourites::encode({movie});
    if (!bytes)
        return; // a text with no property-list form is refused, never stored altered
    const auto back = Favourites::decode(*bytes);
    if (!back || back->size() != 1 || back->front()->encoded() != movie->encoded())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        check(object);
        for (auto it = object.begin(); it != object.end(); ++it) // a node of records
            check(it.value());
    } else if (doc.isArray()) {
        for (const QJsonValue &v : doc.array())
            check(v);
    }
    return 0;
}
