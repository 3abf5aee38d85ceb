/*
 * Builds made-up catalogues where every record and key comes only from its index i, so any slice
 * can be regenerated without the rest. key() and record() supply both output paths: importInto()
 * writes them into the store's "Home" in batches and times only the store calls, and writeJson()
 * streams the same records as JSON text, with "Banner" and "Names" drawn from the first records of
 * "Home".
 */
#include "components/database/SyntheticCatalogue.h"

#include "components/database/DatabaseTree.h"
#include "components/database/EmbeddedStore.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <vector>

namespace SyntheticCatalogue {

// 64 characters in ascending ASCII order, so keys compare in the same order as the numbers they
// encode.
static const char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

// A small, fast, seedable mix so that record i never depends on the others.
static quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

QString key(qint64 i)
{
    // The first 8 characters are t in base 64, most significant first; 64^8 is about 2.8e14, so t
    // fits for any realistic i, and keys of later records sort after earlier ones.
    qint64 t = 1500000000000 + i * 1000; // one record a second, oldest first
    QString id(20, u'-');
    for (int c = 7; c >= 0; --c) {
        id[c] = QLatin1Char(kAlphabet[t % 64]);
        t /= 64;
    }
    // Each random character takes 6 bits of r, so a 64-bit r gives 10 characters (c = 8..17); r is
    // mixed again after c == 17 for the last two.
    quint64 r = mix(quint64(i));
    for (int c = 8; c < 20; ++c) {
        id[c] = QLatin1Char(kAlphabet[r % 64]);
        r = c == 17 ? mix(r) : r / 64;
    }
    return id;
}

QJsonObject record(qint64 i)
{
    static const char *const langs[] = {"en", "ar", "in", "en-gb", "fr", "ar-eg", "tr", "in-hi"};
    static const char *const types[] = {"اكشن", "كوميدي", "خيال علمي", "كرتون", "رعب", "رومنسي",
                                        "دراما", "اكشن مغامرة", "جريمة", "رعب نفسي"};
    static const char *const words[] = {"Silent", "Golden", "Hidden", "Broken", "Wild", "Frozen",
                                        "Crimson", "Endless", "Midnight", "Last"};
    // Each field below reads a different 8-bit shift of h, so title words, rate, type, year,
    // language, model and tag vary independently of one another.
    const quint64 h = mix(quint64(i) ^ 0x5eed);
    QJsonObject r{{"title", QStringLiteral("%1 %2 %3")
                                .arg(QLatin1String(words[h % 10]), QLatin1String(words[(h >> 8) % 10]))
                                .arg(i)},
                  {"poster", QStringLiteral("https://img.example/p/%1.jpg").arg(i)},
                  {"desc", QStringLiteral("Synthetic record %1 for load tests.").arg(i)},
                  {"rate", QString::number(double((h >> 16) % 100) / 10.0, 'f', 1)},
                  {"trail", key(i).right(11)},
                  {"type", QString::fromUtf8(types[(h >> 24) % 10])},
                  {"year", QString::number(1980 + int((h >> 32) % 45))},
                  {"lang", QLatin1String(langs[(h >> 40) % 8])}};
    // About a quarter of records are series with two page links; a movie holds one string of two
    // comma-joined links.
    const bool series = (h >> 48) % 4 == 0;
    r.insert("model", series ? "series" : "movie");
    if (series)
        r.insert("lnks", QJsonArray{QStringLiteral("https://pages.example/%1/1").arg(i),
                                    QStringLiteral("https://pages.example/%1/2").arg(i)});
    else
        r.insert("lnks", QJsonArray{QStringLiteral("https://pages.example/%1/a,https://pages.example/%1/b").arg(i)});
    if ((h >> 56) % 3 == 0)
        r.insert("tag", "HD");
    return r;
}

// Clears "Home" first, then writes records in batches of 10000: count 25000 gives batches
// [0,10000), [10000,20000), [20000,25000); count 0 leaves "Home" empty. On failure it returns
// false and storeSeconds stays unset.
bool importInto(EmbeddedStore &store, qint64 count, QString *error, double *storeSeconds)
{
    const qint64 batchSize = 10000;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    timer.start();
    if (!store.write({QStringLiteral("Home")}, QJsonValue(), error))
        return false;
    nanoseconds += timer.nsecsElapsed();
    for (qint64 from = 0; from < count; from += batchSize) {
        std::vector<std::pair<QString, QJsonValue>> batch;
        for (qint64 i = from; i < std::min(count, from + batchSize); ++i)
            batch.emplace_back(key(i), record(i));
        // Restarted after the batch is built, so making the records is left out of the measured
        // time.
        timer.restart();
        if (!store.putChildren(QStringLiteral("Home"), batch, error, true))
            return false;
        nanoseconds += timer.nsecsElapsed();
    }
    if (storeSeconds)
        *storeSeconds = double(nanoseconds) / 1e9;
    return true;
}

void writeJson(qint64 count, const std::function<void(const QByteArray &)> &out)
{
    // Emitted piece by piece, so memory stays flat for any count; count 0 still yields valid JSON
    // with empty "Home", "Banner" movies and "Names".
    out("{\"Home\":{");
    for (qint64 i = 0; i < count; ++i)
        out((i ? ",\n" : "\n") + DatabaseTree::toJson(key(i)) + ':'
            + DatabaseTree::toJson(record(i)));
    out("},\n\"Banner\":{\"apk\":true,\"mkc\":\"\",\"movies\":{");
    for (qint64 i = 0; i < std::min<qint64>(count, 3); ++i)
        out((i ? "," : "") + DatabaseTree::toJson(QStringLiteral("m%1").arg(i + 1)) + ':'
            + DatabaseTree::toJson(record(i)));
    out("}},\n\"Names\":[");
    const qint64 names = std::min<qint64>(count, 1000); // search lists a sample, not everything
    for (qint64 i = 0; i < names; ++i)
        out((i ? "," : "") + DatabaseTree::toJson(record(i).value("title")));
    out("]}\n");
}

} // namespace SyntheticCatalogue
