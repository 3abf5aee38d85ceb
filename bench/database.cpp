// The catalogue store at scale: 1,000,000 synthetic records in the embedded store, read through
// the client the screens use (worker thread, then the main queue). Ordered reads seek, so a page
// of 20 or a category query of 30 costs the same in a store of 10,000 records as in one of
// 1,000,000 (the Store* rows, which read the store directly, show both sizes).
//
// MIRVO_BENCH_STORE=<folder> keeps the million-record store between runs (built when empty).
#include "components/database/Database.h"
#include "components/database/DatabaseQueryParams.h"
#include "components/database/EmbeddedStore.h"
#include "components/database/SyntheticCatalogue.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <random>
#include <thread>

namespace {

constexpr qint64 kMillion = 1000000;
// Appended to a category term as the range's end, so a query spans values from the term up to the
// term followed by this character.
const QString kEnd = QString(QChar(0xF8FF));
// The category terms the prefix benchmarks take in turn.
const QStringList kTerms = {"اكش", "كوم", "خيا", "كرت", "رعب", "رومن"};

// One store per record count, with the sample keys read from it and the import times; dir removes
// its temporary folder when the entry is destroyed.
struct Built {
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<EmbeddedStore> store;
    std::vector<QString> keys; // random existing keys
    double importSeconds = 0;  // making the records included
    double storeSeconds = 0;   // the store alone
};

// One core application for the process, made before any store or client.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_database";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

Built &built(qint64 records)
{
    application();
    static std::map<qint64, std::unique_ptr<Built>> stores;
    auto &slot = stores[records];
    if (slot)
        return *slot;
    slot = std::make_unique<Built>();
    Built &b = *slot;
    // Fixed seed: the same 4096 keys on every run, each an index below records (below 10000 for
    // the small store).
    std::mt19937_64 random(42);
    for (int i = 0; i < 4096; ++i)
        b.keys.push_back(SyntheticCatalogue::key(qint64(random() % quint64(records))));
    // Only the million-record store may live in the folder MIRVO_BENCH_STORE names; the other
    // always uses the temporary folder.
    b.folder = records == kMillion ? qEnvironmentVariable("MIRVO_BENCH_STORE", b.dir.path())
                                   : b.dir.path();
    QString error;
    b.store = EmbeddedStore::open(b.folder, &error);
    // A store that cannot be opened, or an import that fails, ends the program.
    if (!b.store) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    // A kept store that already holds records skips import and compaction, leaving importSeconds
    // at 0.
    if (b.store->isEmpty()) {
        if (!SyntheticCatalogue::importInto(*b.store, records, &error, &b.storeSeconds)) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(error));
            std::exit(1);
        }
        b.importSeconds = double(timer.nsecsElapsed()) / 1e9;
        std::fprintf(stderr, "import of %lld records: %.1f s (%.0f records/s); "
                             "in the store %.1f s (%.0f records/s)\n",
                     static_cast<long long>(records), b.importSeconds,
                     double(records) / b.importSeconds, b.storeSeconds,
                     double(records) / b.storeSeconds);
        // Reads are measured on a settled store, not during compaction; a kept store was
        // settled when it was built.
        timer.restart();
        b.store->compact();
        std::fprintf(stderr, "compaction of %lld records: %.1f s\n",
                     static_cast<long long>(records), double(timer.nsecsElapsed()) / 1e9);
    }
    return b;
}

// The client over the million-record store (the benchmark's own handle closes first).
DatabaseReference &root()
{
    static std::optional<DatabaseReference> ref;
    Built &b = built(kMillion);
    // The client and the benchmark's own handle must not both hold the folder, so whenever that
    // handle is open (from built() or store()) it is closed and the client is configured afresh.
    if (!ref || b.store) {
        b.store.reset();
        DatabaseSettings settings;
        settings.storePath = b.folder;
        settings.importSampleCatalogue = false;
        Database::configure(settings);
        ref = Database::database()->reference();
    }
    return *ref;
}

EmbeddedStore &store(qint64 records)
{
    Built &b = built(records);
    // The handle is null once root() has handed the folder to the client; that client is reset to
    // free it, then the folder is opened again.
    if (!b.store) {
        Database::resetForTesting(); // the client held it
        QString error;
        b.store = EmbeddedStore::open(b.folder, &error);
    }
    return *b.store;
}

// One read through the client, waited for on the main queue without sleeping.
int readOnce(const DatabaseQuery &query)
{
    // The flag and count live on this frame; the loop below does not return before the callback
    // has set them.
    bool done = false;
    int children = 0;
    query.observeSingleEventOfType(DataEventType::value, [&](const DataSnapshot &s) {
        children = s.childrenCount();
        done = true;
    });
    // The callback runs on the main queue, so the loop drains that queue itself, yielding between
    // drains while the worker thread reads.
    while (!done) {
        NSRunLoop::mainRunLoop().drainMainQueue();
        if (!done)
            std::this_thread::yield();
    }
    return children;
}

// The same query that BM_CategoryPrefix builds through the client: ordered by type, from the term
// to the term plus kEnd, the last 30 records.
DatabaseQueryParams categoryQuery(const QString &term)
{
    DatabaseQueryParams params;
    params.order = DatabaseQueryParams::Order::child;
    params.child = "type";
    params.start = QJsonValue(term);
    params.end = QJsonValue(term + kEnd);
    params.limitToLast = 30;
    return params;
}

void BM_Import(benchmark::State &state)
{
    for (auto _ : state)
        built(kMillion);
    // A kept store was not imported in this run, so the rates are reported only when importSeconds
    // is set.
    if (built(kMillion).importSeconds > 0) {
        state.counters["records/s"] = double(kMillion) / built(kMillion).importSeconds;
        state.counters["store records/s"] = double(kMillion) / built(kMillion).storeSeconds;
    }
}

void BM_PointLookup(benchmark::State &state)
{
    const auto &keys = built(kMillion).keys;
    size_t i = 0;
    // Cycles through the 4096 keys; a read with no children means the key was not found.
    for (auto _ : state)
        if (readOnce(root().child("Home").child(keys[i++ % keys.size()])) == 0)
            state.SkipWithError("missing record");
}

void BM_FirstPage(benchmark::State &state)
{
    // The store holds far more than 20 records, so any other count is an error.
    for (auto _ : state)
        if (readOnce(root().child("Home").queryLimitedToLast(20)) != 20)
            state.SkipWithError("short page");
}

void BM_FurtherPage(benchmark::State &state)
{
    const auto &keys = built(kMillion).keys;
    size_t i = 0;
    // The page ends at a sample key, so its count depends on where that key falls and is not
    // checked.
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce(root().child("Home").queryOrderedByKey()
                                              .queryEndingAtValue(keys[i++ % keys.size()])
                                              .queryLimitedToLast(20)));
}

void BM_CategoryPrefix(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        const QString term = kTerms[qsizetype(i++ % size_t(kTerms.size()))];
        // Every term must fill a page of 30.
        if (readOnce(root().child("Home").queryOrderedByChild("type").queryStartingAtValue(term)
                         .queryEndingAtValue(term + kEnd).queryLimitedToLast(30)) != 30)
            state.SkipWithError("short category");
    }
}

void BM_StorePointLookup(benchmark::State &state)
{
    // range(0) is the record count, 10000 or a million, taken from the Arg values of
    // MIRVO_STORE_BENCH.
    EmbeddedStore &s = store(state.range(0));
    const auto &keys = built(state.range(0)).keys;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.read({"Home", keys[i++ % keys.size()]}, {}));
}

void BM_StoreFirstPage(benchmark::State &state)
{
    EmbeddedStore &s = store(state.range(0));
    DatabaseQueryParams params;
    params.limitToLast = 20;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.read({"Home"}, params));
}

void BM_StoreFurtherPage(benchmark::State &state)
{
    EmbeddedStore &s = store(state.range(0));
    const auto &keys = built(state.range(0)).keys;
    DatabaseQueryParams params;
    params.limitToLast = 20;
    size_t i = 0;
    for (auto _ : state) {
        // Each iteration moves the page's end to the next sample key.
        params.end = QJsonValue(keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(s.read({"Home"}, params));
    }
}

void BM_StoreCategoryPrefix(benchmark::State &state)
{
    EmbeddedStore &s = store(state.range(0));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            s.read({"Home"}, categoryQuery(kTerms[qsizetype(i++ % size_t(kTerms.size()))])));
}

} // namespace

// Nine repetitions, reported as aggregates only and timed by the wall clock, since the client
// reads on a worker thread while this thread waits.
#define MIRVO_READ_BENCH(name) \
    BENCHMARK(name)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime() \
        ->Unit(benchmark::kMicrosecond)
// Each store benchmark runs once over each store size.
#define MIRVO_STORE_BENCH(name) MIRVO_READ_BENCH(name)->Arg(10000)->Arg(kMillion)

// One iteration, in seconds; it is registered first, so by default it does the import and the
// other benchmarks find the store cached.
BENCHMARK(BM_Import)->Iterations(1)->Unit(benchmark::kSecond);
MIRVO_READ_BENCH(BM_PointLookup);
MIRVO_READ_BENCH(BM_FirstPage);
MIRVO_READ_BENCH(BM_FurtherPage);
MIRVO_READ_BENCH(BM_CategoryPrefix);
MIRVO_STORE_BENCH(BM_StorePointLookup);
MIRVO_STORE_BENCH(BM_StoreFirstPage);
MIRVO_STORE_BENCH(BM_StoreFurtherPage);
MIRVO_STORE_BENCH(BM_StoreCategoryPrefix);

BENCHMARK_MAIN();
