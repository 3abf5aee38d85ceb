// The hosted client against the loopback fake of the service (10,000 synthetic records):
// point lookup, first page and further page, whose ratios show what a page costs over a
// lookup; and eight large replies at once, where the main thread must stay free: the longest
// time it was held ("stall ms") is what the interface would freeze for.
#include "components/database/Database.h"
#include "components/database/SyntheticCatalogue.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

namespace {

// Number of synthetic records imported into the fake; the lookup keys are drawn from this range.
constexpr qint64 kRecords = 10000;
// Atomic because the message handler can be called from any thread.
std::atomic<int> failures{0};

// Every message logged in the "mirvo.database" category counts as one failed read. Since this
// handler replaces Qt's default handler, no message is printed.
void countFailures(QtMsgType, const QMessageLogContext &context, const QString &)
{
    if (context.category && QByteArray(context.category) == "mirvo.database")
        ++failures;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<FakeHostedDatabase> fake;
    std::vector<QString> keys;
};

// Builds the fixture on the first call only: the application, a fake service filled with kRecords
// records, 1,024 lookup keys, and the database pointed at the fake. If the service cannot be set
// up, the process exits.
Fixture &fixture()
{
    static int argc = 1;
    static char name[] = "bench_hosted";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    if (f.fake)
        return f;
    // Installed before the fake and the database are set up, so failures during setup are counted
    // too.
    qInstallMessageHandler(countFailures);
    f.fake = std::make_unique<FakeHostedDatabase>(f.dir.path() + "/fake");
    QString error;
    double seconds = 0;
    if (!SyntheticCatalogue::importInto(f.fake->store(), kRecords, &error, &seconds) || !f.fake->start()) {
        std::fprintf(stderr, "no fake service: %s\n", qPrintable(error));
        std::exit(1);
    }
    // 7919 and 10,000 share no factor, so the 1,024 indices are distinct and spread over the
    // range; for example i = 2 picks record 5,838.
    for (int i = 0; i < 1024; ++i)
        f.keys.push_back(SyntheticCatalogue::key(qint64((i * 7919) % kRecords)));
    DatabaseSettings settings;
    settings.backend = DatabaseSettings::Backend::hosted;
    settings.hostedURL = f.fake->url();
    Database::configure(settings);
    return f;
}

DatabaseReference root()
{
    fixture();
    return Database::database()->reference();
}

// Runs the app's loops until `count` reads have completed or failed; returns the longest time
// the main thread was away from its loop.
double waitFor(int count, const std::function<int()> &completed)
{
    // The gap covers one loop turn: up to 5 ms of event processing plus draining the main queue.
    // The longest such turn is how long the interface would be held. The loop ends once
    // completions plus logged failures reach count, so a failed read also ends the wait.
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    while (completed() + failures.load() < count) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        NSRunLoop::mainRunLoop().drainMainQueue();
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    }
    return longest;
}

// Clears the failure count, issues one single-event read and waits for it. A failed read answers 0
// because children is set only by the callback.
int readOnce(const DatabaseQuery &query)
{
    int done = 0, children = 0;
    failures = 0;
    query.observeSingleEventOfType(DataEventType::value, [&](const DataSnapshot &s) {
        children = s.childrenCount();
        ++done;
    });
    waitFor(1, [&] { return done; });
    return children;
}

void BM_HostedPointLookup(benchmark::State &state)
{
    const auto &keys = fixture().keys;
    size_t i = 0;
    // Cycles through the 1,024 keys; an answer with no children is taken as a missing record.
    for (auto _ : state)
        if (readOnce(root().child("Home").child(keys[i++ % keys.size()])) == 0)
            state.SkipWithError("missing record");
}
BENCHMARK(BM_HostedPointLookup)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_HostedFirstPage(benchmark::State &state)
{
    for (auto _ : state)
        if (readOnce(root().child("Home").queryLimitedToLast(20)) != 20)
            state.SkipWithError("short page");
}
BENCHMARK(BM_HostedFirstPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_HostedFurtherPage(benchmark::State &state)
{
    const auto &keys = fixture().keys;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce(root().child("Home").queryOrderedByKey()
                                              .queryEndingAtValue(keys[i++ % keys.size()])
                                              .queryLimitedToLast(20)));
}
BENCHMARK(BM_HostedFurtherPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Eight reads at once, each answered with about range(0) MB of records.
void BM_HostedLargeReplies(benchmark::State &state)
{
    Fixture &f = fixture();
    QJsonObject node;
    QJsonObject record{{"title", "عنوان طويل بعض الشيء"}, {"poster", "https://example.invalid/p.jpg"},
                       {"desc", QString(200, QChar('x'))}, {"rate", "7.5"}, {"type", "اكشن"}};
    // The compact JSON of one record plus 24 bytes for its key and separators gives the size of
    // one record. The record count below is range(0) × 1,048,576 divided by that size.
    const qint64 bytesPerRecord = QJsonDocument(record).toJson(QJsonDocument::Compact).size() + 24;
    for (qint64 i = 0; i < state.range(0) * 1024 * 1024 / bytesPerRecord; ++i)
        node.insert(SyntheticCatalogue::key(i), record);
    const QByteArray body = QJsonDocument(node).toJson(QJsonDocument::Compact);
    node = QJsonObject();
    // The fake answers every request with this body until clearCannedReply, so all eight reads
    // receive the same large reply.
    f.fake->setCannedReply(200, body);
    double stall = 0;
    int delivered = 0;
    for (auto _ : state) {
        int done = 0;
        failures = 0;
        for (int i = 0; i < 8; ++i)
            root().child("Home").observeSingleEventOfType(DataEventType::value,
                                                          [&](const DataSnapshot &) { ++done; });
        stall = std::max(stall, waitFor(8, [&] { return done; }));
        // Counts only successful callbacks; failed reads end the wait but are not included here.
        delivered = done;
    }
    f.fake->clearCannedReply();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["reply MB"] = double(body.size()) / (1024 * 1024);
    state.counters["stall ms"] = stall;
    state.counters["delivered"] = delivered;
    // On Linux ru_maxrss is in kB and covers the whole process's lifetime, including earlier
    // benchmarks and the body built above.
    state.counters["peak RSS MB"] = double(usage.ru_maxrss) / 1024;
}
// Runs with replies of about 20 MB and about 100 MB, one iteration each.
BENCHMARK(BM_HostedLargeReplies)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
