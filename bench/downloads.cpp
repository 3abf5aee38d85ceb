// The download manager over loopback: a 1 GB film against curl in the same run (throughput, the
// main thread's longest stall, resident memory growth), and the downloads grid's frame times with
// 20 downloads running at once. Targets: >= 90 % of curl's throughput, no main-thread stall over
// 16 ms, < 32 MB resident growth, frames under 16.7 ms.
#include "app/AppDelegate.h"
#include "components/downloads/DownloadManager.h"
#include "fixtures/MediaServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIKit.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "watch/DownloadsViewController.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <unistd.h>

namespace {
void ensureApp()
{
    // The counter and argument array are static because QGuiApplication keeps references to argc
    // and argv for its whole lifetime, so they must outlive this call.
    static int argc = 1;
    static char name[] = "bench_downloads";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        // The platform has to be chosen before the application object is constructed; "offscreen"
        // lets the benchmark run with no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, so the application is built on the first call only and lives until the program
        // exits.
        static QGuiApplication app(argc, argv);
    }
    Console::setEcho(false);
}

// Reads the "VmRSS:" line, which the kernel gives in kB, and converts it to MB. For example
// "VmRSS:   204800 kB" becomes "204800 kB" after mid(6) and trimming, its first word 204800, then
// 200 MB. It answers 0 when the file cannot be opened or has no such line.
double residentMB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The download delegate sets done on either outcome, so the run loop's predicate stops on success
// and failure alike; error stays empty unless the download failed.
class Finish final : public DownloadManagerDelegate {
public:
    bool done = false;
    QString error;
    void downloadTaskFinished(const DownloadTaskPtr &, long) override { done = true; }
    void downloadTaskFailed(const NSError &e, const DownloadTaskPtr &, long) override
    {
        error = e.localizedDescription();
        done = true;
    }
};

// CPU time the calling thread has used, in ms; tv_sec 1 with tv_nsec 500,000,000 gives 1,500 ms.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One manager download's results; seconds is set to -1 when the download failed or the file came
// out the wrong size.
struct Run {
    double seconds = 0;
    double longestStallMs = 0;
    double longestBusyMs = 0; // of that, the main thread's own work (the rest: waiting for a CPU)
    double rssGrowthMB = 0;
};

// The longest gap between 2 ms heartbeats of an idle main thread: what the machine itself costs.
double idleStallMs(double seconds)
{
    QElapsedTimer beat, clock;
    double longest = 0;
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        longest = std::max(longest, beat.nsecsElapsed() / 1e6);
        beat.start();
    });
    beat.start();
    clock.start();
    heart.start(2);
    // The timeout of seconds + 1 is only a cap; the predicate ends the loop once the wall clock
    // passes the requested time.
    NSRunLoop::mainRunLoop().runUntil([&] { return clock.nsecsElapsed() > seconds * 1e9; }, seconds + 1);
    // The 2 ms timer interval is the expected gap, so only the excess counts as a stall: a longest
    // gap of 5.3 ms reports 3.3 ms, clamped at 0.
    return std::max(0.0, longest - 2.0);
}

// A heartbeat every 2 ms tracks three things while the manager downloads: the longest gap between
// beats, the main thread's own CPU time in any one gap, and peak resident memory. The run loop
// turns until the delegate reports done or 600 s pass. The downloaded file is checked against the
// server's size and then deleted, so the next round starts from an empty folder.
Run downloadWithManager(MediaServer &server, const QString &home)
{
    AppHome::setPathForTesting(home);
    auto finish = std::make_shared<Finish>();
    auto manager = DownloadManager::make("bench.session", finish);
    // The main thread's heartbeat: the longest gap between beats is the longest stall.
    QElapsedTimer beat;
    double longest = 0, busiest = 0, cpuAtBeat = threadCpuMs();
    const double rssBefore = residentMB();
    double rssPeak = rssBefore;
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        longest = std::max(longest, beat.nsecsElapsed() / 1e6);
        const double cpu = threadCpuMs();
        // CPU used from the end of the previous beat's bookkeeping up to this beat, which is the
        // main thread's own work within that gap.
        busiest = std::max(busiest, cpu - cpuAtBeat);
        beat.start();
        // The /proc read happens after beat.start(), so its cost lands in the next gap's wall
        // time. cpuAtBeat is taken only after it, so the read is left out of the next busy figure.
        rssPeak = std::max(rssPeak, residentMB());
        cpuAtBeat = threadCpuMs();
    });
    QElapsedTimer clock;
    clock.start();
    beat.start();
    heart.start(2);
    manager->addDownloadTask("Film.mp4", server.url(), home + "/Documents/My Downloads");
    // If the 600 s cap runs out first, done stays false and the size check below decides the
    // outcome.
    NSRunLoop::mainRunLoop().runUntil([&] { return finish->done; }, 600);
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    heart.stop();
    run.longestStallMs = std::max(0.0, longest - 2.0);
    run.longestBusyMs = busiest;
    run.rssGrowthMB = rssPeak - rssBefore;
    // Either a reported error or a file whose size differs from what the server serves marks the
    // run as failed.
    if (!finish->error.isEmpty() || QFileInfo(home + "/Documents/My Downloads/Film.mp4").size() != server.size())
        run.seconds = -1;
    manager.reset();
    QFile::remove(home + "/Documents/My Downloads/Film.mp4");
    return run;
}

// curl's time, and its time with the file synced to the disk as the manager does before it
// reports a download finished.
std::pair<double, double> downloadWithCurl(MediaServer &server, const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    // QProcess::execute answers curl's exit code, or a negative value when curl cannot be started
    // or crashes; both fail the check below.
    const int code = QProcess::execute("curl", {"-s", "-o", file, server.url()});
    const double seconds = clock.nsecsElapsed() / 1e9;
    QFile out(file);
    // The checks short-circuit, so fdatasync runs only on a complete file. The synced time
    // therefore adds the open and the flush to curl's time.
    const bool ok = code == 0 && out.size() == server.size() && out.open(QIODevice::ReadWrite)
                    && ::fdatasync(out.handle()) == 0;
    const double synced = clock.nsecsElapsed() / 1e9;
    out.close();
    QFile::remove(file);
    return ok ? std::pair{seconds, synced} : std::pair{-1.0, -1.0};
}

void BM_LoopbackGigabyte(benchmark::State &state)
{
    ensureApp();
    // 1 << 30 is 1,073,741,824 bytes. The MBps counters divide by 1e6, so 10 s gives about 107.4
    // MB/s.
    const long long size = 1LL << 30;
    MediaServer server(size);
    QTemporaryDir home;
    for (auto _ : state) {
        double curlBest = 1e9, curlSyncedBest = 1e9, ownBest = 1e9, stall = 0, busy = 0, rss = 0;
        // Two rounds alternate curl and the manager. The best time of each is kept, along with the
        // worst stall, busy time and memory growth.
        for (int round = 0; round < 2; ++round) {
            const auto [curl, curlSynced] = downloadWithCurl(server, home.path() + "/curl.bin");
            const Run own = downloadWithManager(server, home.path());
            if (curl < 0 || own.seconds < 0) {
                state.SkipWithError("a download failed");
                return;
            }
            curlBest = std::min(curlBest, curl);
            curlSyncedBest = std::min(curlSyncedBest, curlSynced);
            ownBest = std::min(ownBest, own.seconds);
            stall = std::max(stall, own.longestStallMs);
            busy = std::max(busy, own.longestBusyMs);
            rss = std::max(rss, own.rssGrowthMB);
        }
        // Together with UseManualTime, this reports the manager's best time as the iteration time.
        state.SetIterationTime(ownBest);
        state.counters["curl_MBps"] = size / 1e6 / curlBest;
        state.counters["mirvo_MBps"] = size / 1e6 / ownBest;
        state.counters["curl_synced_MBps"] = size / 1e6 / curlSyncedBest;
        // With curl at 10 s and the manager at 11 s this gives 90.9 %.
        state.counters["ratio_pct"] = 100.0 * curlBest / ownBest;
        state.counters["ratio_synced_pct"] = 100.0 * curlSyncedBest / ownBest;
        state.counters["main_stall_ms"] = stall;
        state.counters["main_busy_ms"] = busy;
        // The idle baseline is measured after the downloads, for 5 s, so the stall can be compared
        // against what an idle main thread sees on the same machine.
        state.counters["idle_stall_ms"] = idleStallMs(5);
        state.counters["rss_growth_MB"] = rss;
    }
    AppHome::setPathForTesting(QString());
}
BENCHMARK(BM_LoopbackGigabyte)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The downloads screen with 20 running downloads: each frame handles the events that arrived,
// lays out and paints the window offscreen at scale 2.
void BM_TwentyDownloadsFrames(benchmark::State &state)
{
    ensureApp();
    registerAppClasses();
    QTemporaryDir home;
    AppHome::setPathForTesting(home.path());
    MediaServer server(400LL << 20);
    MediaServer::Options paced;
    // 4 << 20 is 4,194,304 bytes a second, which keeps the 400 MB downloads running while the
    // frames are measured.
    paced.bytesPerSecond = 4 << 20;
    server.setOptions(paced);

    auto storyboard = UIStoryboard::storyboardWithName("Main");
    auto nav = std::dynamic_pointer_cast<UINavigationController>(storyboard->instantiateScene("downloadsNav"));
    auto screen = std::dynamic_pointer_cast<DownloadsViewController>(nav->viewControllers().front());
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({std::make_shared<UIViewController>(), std::make_shared<UIViewController>(),
                              std::make_shared<UIViewController>(), nav});
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // The downloads navigation controller is the fourth tab, at index 3.
    tabs->setSelectedIndex(3);
    for (int i = 0; i < 20; ++i)
        screen->downloadManager()->addDownloadTask(QString("Film %1.mp4").arg(i), server.url(), screen->myDownloadPath);
    screen->viewWillAppear(false);
    // The predicate is never true, so this always runs for the full 1 s cap.
    NSRunLoop::mainRunLoop().runUntil([] { return false; }, 1.0); // all twenty under way

    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        QElapsedTimer pace;
        pace.start();
        // 330 frames in all; only the 300 with f >= 0 are recorded.
        for (int f = -30; f < 300; ++f) { // the first 30 frames warm the caches up
            QElapsedTimer frame;
            frame.start();
            QCoreApplication::processEvents();
            NSRunLoop::mainRunLoop().drainMainQueue();
            window->layoutIfNeeded();
            const QImage shot = UIRenderer::renderWindow(window);
            benchmark::DoNotOptimize(shot.constBits());
            if (f >= 0)
                frames.push_back(frame.nsecsElapsed() / 1e6);
            // Paced at 60 frames a second, as the display would ask for them.
            while (pace.nsecsElapsed() < (f + 31) * 16'666'667LL)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    std::sort(frames.begin(), frames.end());
    double sum = 0;
    for (double f : frames)
        sum += f;
    state.counters["frame_mean_ms"] = sum / frames.size();
    // For 300 frames the 95th percentile is the sorted entry at index 285.
    state.counters["frame_p95_ms"] = frames[frames.size() * 95 / 100];
    state.counters["frame_max_ms"] = frames.back();
    state.counters["running"] = double(screen->downloadManager()->downloadingArray().size());
    // Cancels from the last index down, so indices still to be visited are not shifted if a cancel
    // removes an entry.
    for (long i = long(screen->downloadManager()->downloadingArray().size()) - 1; i >= 0; --i)
        screen->downloadManager()->cancelTaskAtIndex(i);
    window.reset();
    AppHome::setPathForTesting(QString());
}
BENCHMARK(BM_TwentyDownloadsFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
