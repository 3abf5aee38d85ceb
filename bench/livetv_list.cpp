// The live-TV screen with a long playlist: the fetch, parse and channel making alone; then, on
// the screen, from the load's start to the spinner's hiding (all three run on a worker thread), the
// longest stall of the main thread meanwhile, and the time of a scroll step (layout and offscreen
// paint of the screen) over the whole list.
//   bench_livetv_list <playlist file>     (scripts/bench-livetv.sh makes a 100,000-channel one)
#include "HelperMethods/AppGlobals.h"
#include "app/AppDelegate.h"
#include "components/httpserver/EmbeddedHttpServer.h"
#include "components/playlist/PlaylistLoader.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "watch/MyTvViewController.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <playlist file>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    // Puts the app's home in a temporary folder, set before the application object is made; the
    // folder is removed when `home` goes out of scope at the end of main.
    qputenv("MIRVO_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerAppClasses();

    EmbeddedHttpServer playlists;
    playlists.shareFile(QStringLiteral("/list.m3u"), QString::fromLocal8Bit(argv[1]), "audio/x-mpegurl");
    playlists.startOn(QHostAddress::LocalHost, 0);
    // Listening on port 0 makes the system pick a free loopback port; the probe is closed at once,
    // and only the number is kept and handed to the screen as its server endpoint.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    MyTvViewController::setServerEndpointForTesting(QHostAddress::LocalHost, port);
    apkEnabled = true;
    // The playlist URL points at the embedded server's `/list.m3u`, which serves the file named on
    // the command line.
    mkcValue = QString("http://127.0.0.1:%1/list.m3u").arg(playlists.port());

    auto window = std::make_shared<UIWindow>();
    auto screen = std::dynamic_pointer_cast<MyTvViewController>(
        UIStoryboard::storyboardWithName("Main")->instantiateScene("live"));
    window->setRootViewController(screen);
    window->makeKeyAndVisible();

    {
        // The timer is never restarted, so each phase is the total so far minus the earlier
        // phases: with fetch done at 300 ms and parse at 420 ms, parse_ms is 120.
        QElapsedTimer t;
        t.start();
        const QByteArray bytes = PlaylistLoader::fetch(QUrl(mkcValue), PlaylistLoader::limits());
        const double fetchMs = double(t.nsecsElapsed()) / 1e6;
        const auto parsed = M3UParser::parse(bytes);
        const double parseMs = double(t.nsecsElapsed()) / 1e6 - fetchMs;
        std::size_t made = 0;
        // Counts only the segments for which channelFromSegment gives a value that tests true.
        for (std::size_t i = 0; i < parsed.segmentCount(); ++i)
            made += MyTvViewController::channelFromSegment(*parsed.segmentAtIndex(i)) ? 1 : 0;
        std::printf("alone: fetch_ms=%.0f parse_ms=%.0f channels_ms=%.0f (%zu)\n", fetchMs, parseMs,
                    double(t.nsecsElapsed()) / 1e6 - fetchMs - parseMs, made);
    }
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    auto &loop = NSRunLoop::mainRunLoop();
    // Each time the loop calls the predicate, the gap since its previous call is taken as a
    // main-thread stall and the largest is kept. The loop ends once more than 600 ms have passed
    // and the HUD is hidden, or after 120 s.
    loop.runUntil([&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        return clock.elapsed() > 600 && !screen->hud().isVisible();
    }, 120);
    const double loadMs = double(clock.nsecsElapsed()) / 1e6 - 500; // the 0.5 s timer before it
    // Layout runs before the table is read, so its content size reflects the loaded channels.
    window->layoutTreeIfNeeded();
    auto table = screen->myTableView.lock();
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double fileMB = double(QFileInfo(QString::fromLocal8Bit(argv[1])).size()) / 1e6;
        // ru_maxrss is in kilobytes on Linux, so dividing by 1e3 gives about megabytes.
        std::printf("file_mb=%.1f peak_rss_mb=%.0f\n", fileMB, double(usage.ru_maxrss) / 1e3);
    }

    std::vector<double> steps;
    // The scroll range: the content height less the visible height.
    const double height = table->contentSize().height - table->bounds().size.height;
    for (int i = 0; i <= 300; ++i) {
        QElapsedTimer step;
        step.start();
        // 7919 and 301 share no factor, so i from 0 to 300 visits each of the 301 offsets exactly
        // once in a scattered order. For example, i = 1 gives 7919 % 301 = 93, which is 93/300 of
        // the range.
        table->setContentOffset({0, height * ((i * 7919) % 301) / 300.0});
        window->layoutTreeIfNeeded();
        (void)UIRenderer::renderView(screen->view());
        steps.push_back(double(step.nsecsElapsed()) / 1e6);
    }
    // After sorting, index 150 of the 301 steps is the median and the back is the maximum.
    std::sort(steps.begin(), steps.end());
    std::printf("channels=%zu load_ms=%.0f longest_main_thread_stall_ms=%.1f scroll_step_median_ms=%.2f "
                "scroll_step_max_ms=%.2f cells_made=%zu\n",
                screen->channels.size(), loadMs, double(longest) / 1e6, steps[steps.size() / 2],
                steps.back(), table->createdCellCount());
    return 0;
}
