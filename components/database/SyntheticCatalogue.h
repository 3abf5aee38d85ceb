#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class EmbeddedStore;

// Made-up catalogues of any size for benchmarks and load tests: record i is always the same,
// keys are push ids in age order, and the values spread over the ten categories' terms.
namespace SyntheticCatalogue {

QString key(qint64 i);
QJsonObject record(qint64 i);
// Writes records [0, count) into the store's "Home" (replacing it) in batches. storeSeconds:
// the time spent in the store alone, without making the records.
bool importInto(EmbeddedStore &store, qint64 count, QString *error, double *storeSeconds = nullptr);
// The whole catalogue ("Home", "Banner", "Names") as JSON text, in pieces, without holding it.
void writeJson(qint64 count, const std::function<void(const QByteArray &)> &out);

} // namespace SyntheticCatalogue
