#pragma once

#include <QJsonValue>
#include <QString>

class EmbeddedStore;

// The catalogue bundled with the app (resources :/sample), so every screen has content offline.
// Its records name their posters, pages, media and playlist as "mirvo-sample:/<file>"; seeding
// copies the files into the app home and rewrites those names into file URLs there.
namespace SampleCatalogue {

QString placeholderPrefix(); // "mirvo-sample:/"
// AppHome::path() + "/Sample"
QString defaultFolder();

// Copies the bundled files into folder and imports the rewritten catalogue into store; imported
// (if given) gets the number of records written.
bool seed(EmbeddedStore &store, const QString &folder, QString *error, qint64 *imported = nullptr);
// Whether store should be seeded: it is empty, or a seeding was cut short (the app stopped
// halfway), which would otherwise leave a partial catalogue for good.
bool needsSeeding(const EmbeddedStore &store);
// Copies again the bundled files whose copy in folder is missing or incomplete; the number
// copied, -1 on failure.
int completeFiles(const QString &folder, QString *error);
// Imports the bundled records that store lacks (after a repair lost some), leaving every
// record it has, and nodes the sample does not hold ("Queries"), as they are. The number
// imported, -1 on failure; present (if given) gets the number of the sample's records that were
// there already.
qint64 restoreMissing(EmbeddedStore &store, const QString &folder, QString *error, qint64 *present = nullptr);
// Whether store's catalogue is the sample one (not replaced by an import from the tool), by the
// mark seeding and importing leave. A store that lost its mark (a repair) holds the sample when it
// holds any of the sample's records, or no record at all under the sample's nodes (nothing there
// to keep apart from the sample); the mark is then written again.
bool holdsSample(EmbeddedStore &store, const QString &folder);
void markReplaced(EmbeddedStore &store);
// Every placeholder inside texts of value replaced by folder's file URL.
QJsonValue rewritten(const QJsonValue &value, const QString &folder);

// Imports a whole tree: each top-level node of root replaces the stored node (large nodes go
// in batches). Returns the number of records written, -1 on failure.
qint64 importTree(EmbeddedStore &store, const QJsonValue &root, QString *error);

} // namespace SampleCatalogue
