// Hostile peers against the app's downloads and link resolution. A loopback server on threads of
// its own sends endless replies as fast as the socket takes them, or pages where a link is
// followed by a pile of closing brackets. Reported per case: the peak resident memory of the
// process (reset before each case), the longest wait of the main thread (the longest gap between
// the ticks of a 1 ms timer, less its interval), the bytes the server put on the wire, and
// whether the app's side finished (gave up or answered) within the case's time.
//
//   build/bench/bench_net_bounds --benchmark_filter=Posters
//
// The bracket case draws a frame every 16 ms meanwhile: a large image smoothly scaled, which Qt
// splits over its global thread pool while the main thread waits for the pieces.
#include "bench/BenchApplication.h"
#include "fixtures/FloodServer.h"

#include "components/imageloader/ImageLoader.h"
#include "components/playlist/PlaylistLoader.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/LinkDetector.h"
#include "platform/foundation/RunLoop.h"
#include "watch/StreamResolver.h"
#if __has_include("components/net/PageLoader.h")
#include "components/net/PageLoader.h"
#else
#include "platform/foundation/PageLoader.h"
#endif

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// An app home of its own as well, in a temporary folder, for what the app stores meanwhile.
void ensureApplicationAndHome()
{
    ensureApplication();
    static QTemporaryDir home;
    AppHome::setPathForTesting(home.path());
}

qint64 statusKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Peak resident memory from here on.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the main loop until done() holds or the time runs out, timing the main thread's waits.
// Also stops (as failed) when the process passes 6 GB, so a case that swells cannot take the
// machine with it. `frame`, when given, runs every 16 ms.
struct Watch {
    double longestWaitMs = 0;
    double seconds = 0;
    bool finished = false;
};
Watch watchMainThread(const std::function<bool()> &done, double limitSeconds,
                      const std::function<void()> &frame = {})
{
    Watch watch;
    QElapsedTimer total, sinceTick, sinceFrame;
    total.start();
    sinceTick.start();
    sinceFrame.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    bool swollen = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        watch.longestWaitMs = std::max(watch.longestWaitMs, sinceTick.nsecsElapsed() / 1e6 - 1.0);
        if (frame && sinceFrame.elapsed() >= 16) {
            sinceFrame.restart();
            frame();
        }
        swollen = swollen || statusKB("VmRSS:") > 6ll * 1024 * 1024;
        sinceTick.restart();
    });
    tick.start();
    watch.finished = NSRunLoop::mainRunLoop().runUntil([&] { return swollen || done(); }, limitSeconds) && !swollen;
    tick.stop();
    watch.seconds = total.nsecsElapsed() / 1e9;
    return watch;
}

void report(benchmark::State &state, const Watch &watch, const FloodServer *server)
{
    state.counters["peak_rss_MB"] = statusKB("VmHWM:") / 1024.0;
    state.counters["main_longest_wait_ms"] = watch.longestWaitMs;
    state.counters["finished"] = watch.finished ? 1 : 0;
    state.counters["seconds"] = watch.seconds;
    if (server) {
        state.counters["wire_MB"] = server->bytesSent() / 1048576.0;
        state.counters["still_open"] = server->open();
    }
}

// Twenty posters at launch, each an endless reply.
void Posters(benchmark::State &state)
{
    ensureApplicationAndHome();
    for (auto _ : state) {
        ImageLoader::shared().reset();
        FloodServer server(FloodServer::endless("image/png"));
        resetPeak();
        int done = 0;
        for (int i = 0; i < 20; ++i)
            ImageLoader::shared().loadImage(QUrl(server.url(QStringLiteral("/poster%1.png").arg(i))),
                                            [&done](const QImage &) { ++done; });
        const Watch watch = watchMainThread([&] { return done == 20 && server.open() == 0; }, 20);
        report(state, watch, &server);
    }
}
BENCHMARK(Posters)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The detail screen's page load against an endless page.
void DetailPage(benchmark::State &state)
{
    ensureApplicationAndHome();
    for (auto _ : state) {
        FloodServer server(FloodServer::endless("text/html"));
        resetPeak();
        bool done = false;
        auto loader = PageLoader::load(QUrl(server.url()), [&done](const PageLoader::Result &) { done = true; });
        const Watch watch = watchMainThread([&] { return done && server.open() == 0; }, 20);
        report(state, watch, &server);
    }
}
BENCHMARK(DetailPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The live-TV playlist against an endless reply (its cap is 256 MB).
void Playlist(benchmark::State &state)
{
    ensureApplicationAndHome();
    for (auto _ : state) {
        FloodServer server(FloodServer::endless("audio/x-mpegurl"));
        resetPeak();
        bool done = false;
        PlaylistLoader::load(QUrl(server.url("/list.m3u")), nullptr, [&done](auto) { done = true; });
        const Watch watch = watchMainThread([&] { return done && server.open() == 0; }, 30);
        report(state, watch, &server);
    }
}
BENCHMARK(Playlist)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

QByteArray bracketPage(qsizetype brackets)
{
    return "<html><body><p>http://a.example/x" + QByteArray(brackets, ')') + "</p></body></html>";
}

// Nine watch presses on pages that pile up closing brackets after a link, while frames are drawn.
void NinePressesOnBracketPages(benchmark::State &state)
{
    ensureApplicationAndHome();
    const QImage poster = [] {
        QImage image(2048, 2048, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::darkCyan);
        return image;
    }();
    QImage screen(1170, 2532, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        FloodServer server(FloodServer::once(bracketPage(state.range(0))));
        resetPeak();
        std::vector<std::shared_ptr<StreamResolver>> presses;
        for (int i = 0; i < 9; ++i)
            presses.push_back(StreamResolver::start({server.url(QStringLiteral("/page%1").arg(i))},
                                                    StreamPurpose::play, [](const QString &, NSRange) {}));
        const Watch watch = watchMainThread(
            [&] { return std::all_of(presses.begin(), presses.end(), [](const auto &r) { return r->isFinished(); }); },
            120, [&] {
                const QImage scaled = poster.scaled(1170, 1170, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                QPainter(&screen).drawImage(0, 0, scaled);
            });
        report(state, watch, nullptr);
        for (auto &press : presses)
            press->cancel();
    }
}
BENCHMARK(NinePressesOnBracketPages)->Arg(100000)->Arg(400000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Link detection alone over a page with a link and then n closing brackets.
void DetectBracketPage(benchmark::State &state)
{
    const QString page = QString::fromLatin1(bracketPage(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkDetector::matches(page));
}
BENCHMARK(DetectBracketPage)->Arg(100000)->Arg(400000)->Arg(8000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
