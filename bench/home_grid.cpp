// The home feed as the app shows it (the storyboard's tab bar, navigation bar and home grid of
// MovieCells), scrolled frame by frame offscreen at scale 2: each frame scrolls, runs the run
// loop's turn (animations, image completions), lays out and paints the window as the window host
// does (FrameRenderer: the kept frame brought up to date).
//
// - HomeGridCachedPosters: 1,000 items whose 60 posters are already decoded in the memory cache,
//   scrolled through twice (the counters without a prefix are the second pass). Goals: median
//   frame <= 4 ms, 99th percentile <= 8 ms.
// - HomeGridFirstDecode: 1,000 items with a poster each, none decoded yet (files on disk, decoded
//   on the loader's threads). Goal: no frame's main-thread work above 16 ms.
// - HomeGridTenThousand: 10,000 items over 2,000 posters (more than the memory cache holds):
//   cells are reused and the cache stays bounded; reports the peak RSS.
//
// Counters are in milliseconds (frames) and megabytes (RSS). Each frame is measured twice: wall
// time, and the main thread's own CPU time ("cpu_"), which a machine shared with other work
// inflates far less; the goals are about the main thread's work. "main_thread_sleeps" counts the
// main thread's waits on other threads inside frames. MIRVO_BENCH_SLOW_MS=n lists every frame
// whose CPU or wall time reached n ms with its phases, page faults, waits and preemptions.
#include "app/AppDelegate.h"
#include "app/DesktopEnvironment.h"
#include "browse/HomeViewController.h"
#include "components/database/Database.h"
#include "components/imageloader/ImageLoader.h"
#include "model/MovieModel.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/FrameRenderer.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_home_grid";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        keepFreedMemoryForReuse(); // as the app does
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Posters as the catalogue has them: JPEG files of 342 x 513 pixels in the sample folder (the
// only local folder the image loader reads).
std::vector<QString> makePosters(const QString &folder, int count)
{
    QDir().mkpath(folder);
    std::vector<QString> urls;
    for (int i = 0; i < count; ++i) {
        QImage image(342, 513, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 342, 513);
        g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
        g.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 60));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("sans"), 40, QFont::Bold));
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        p.end();
        const QString path = QStringLiteral("%1/p%2.jpg").arg(folder).arg(i);
        image.save(path, "JPG", 85);
        urls.push_back(QUrl::fromLocalFile(path).toString());
    }
    return urls;
}

class HomeGrid {
public:
    HomeGrid(int items, int posters)
    {
        ensureApp();
        Console::setEcho(false);
        AppHome::setPathForTesting(dir_.path());
        clock_ = std::make_shared<VirtualClock>();
        NSRunLoop::mainRunLoop().reset();
        NSRunLoop::mainRunLoop().setClock(clock_);
        ImageLoader::shared().reset();
        registerAppClasses();
        DatabaseSettings settings;
        settings.importSampleCatalogue = false;
        Database::configure(settings);

        urls_ = makePosters(dir_.path() + "/Sample/posters", posters);
        const auto &urls = urls_;
        auto storyboard = UIStoryboard::storyboardWithName("Main");
        auto tabs = std::dynamic_pointer_cast<UITabBarController>(storyboard->instantiateScene("tabs"));
        window_ = UIWindow::make();
        window_->setRootViewController(tabs);
        window_->makeKeyAndVisible();
        clock_->advance(0);
        auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().front());
        home_ = std::dynamic_pointer_cast<HomeViewController>(nav->viewControllers().front());
        grid_ = home_->homeCollectionView.lock();
        // The empty store's replies come first; then the list is the benchmark's.
        bool answered = false;
        Database::database()->reference().child("Banner").observeSingleEventOfType(
            DataEventType::value, [&](const DataSnapshot &) { answered = true; });
        NSRunLoop::mainRunLoop().runUntil([&] { return answered; }, 10);

        MovieList list;
        for (int i = 0; i < items; ++i) {
            auto movie = std::make_shared<MovieModel>();
            movie->title = QStringLiteral("فيلم رقم %1").arg(i + 1);
            movie->image = urls[size_t(i % posters)];
            movie->rate = QString::number(4 + i % 6) + ".5";
            movie->tag = i % 3 == 0 ? QStringLiteral("جديد") : QString();
            movie->key = QStringLiteral("k%1").arg(i);
            list.push_back(movie);
        }
        home_->movieArray = std::move(list);
        grid_->reloadData();
        frame();
    }
    ~HomeGrid()
    {
        grid_.reset();
        home_.reset();
        window_.reset();
        UIWindow::resetForTesting();
        Database::resetForTesting();
        ImageLoader::shared().reset();
        NSRunLoop::mainRunLoop().reset();
        NSRunLoop::mainRunLoop().setClock(nullptr);
        AppHome::setPathForTesting(QString());
    }

    struct Cost {
        double wall, cpu;
        // Where the main thread's time went: page faults, waits, preemptions; and which phase.
        long minorFaults, waits, preempted;
        double scrollMs, turnMs, layoutMs, paintMs;
        double offset;
    };
    // One frame: scroll, the run loop's turn, layout, paint. Answers its cost in ms.
    Cost frame(CGFloat dy = 0)
    {
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuMs();
        rusage u0{};
        getrusage(RUSAGE_THREAD, &u0);
        if (dy != 0)
            grid_->scrollByWheel(0, dy);
        const double t1 = threadCpuMs();
        clock_->advance(kFrame);
        const double t2 = threadCpuMs();
        window_->layoutIfNeeded();
        const double t3 = threadCpuMs();
        renderer_.render(window_, 2);
        benchmark::DoNotOptimize(renderer_.frame().constBits());
        const double t4 = threadCpuMs();
        rusage u1{};
        getrusage(RUSAGE_THREAD, &u1);
        return {double(timer.nsecsElapsed()) / 1e6, t4 - cpu0, u1.ru_minflt - u0.ru_minflt,
                u1.ru_nvcsw - u0.ru_nvcsw, u1.ru_nivcsw - u0.ru_nivcsw, t1 - cpu0, t2 - t1, t3 - t2, t4 - t3,
                grid_->contentOffset().y};
    }
    bool atEnd() const { return grid_->contentOffset().y >= grid_->maximumContentOffset().y; }
    // Decodes every poster into the memory cache (real time: the loader's threads).
    void warmPosters()
    {
        int pending = int(urls_.size());
        for (const QString &url : urls_)
            ImageLoader::shared().loadImage(QUrl(url), [&pending](const QImage &) { --pending; });
        NSRunLoop::mainRunLoop().runUntil([&] { return pending == 0; }, 60);
    }
    void toTop()
    {
        grid_->setContentOffset({0, grid_->minimumContentOffset().y});
        frame();
    }
    size_t cellsMade() const { return grid_->createdCellCount(); }

private:
    QTemporaryDir dir_;
    std::shared_ptr<VirtualClock> clock_;
    std::shared_ptr<UIWindow> window_;
    FrameRenderer renderer_;
    std::shared_ptr<HomeViewController> home_;
    std::shared_ptr<UICollectionView> grid_;
    std::vector<QString> urls_;
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void report(benchmark::State &state, const std::vector<HomeGrid::Cost> &frames)
{
    // MIRVO_BENCH_SLOW_MS=n: every frame whose main-thread CPU or wall time passed n ms, with its
    // phases: a wall time well over the CPU time was spent waiting or preempted, and says which.
    if (const QByteArray slow = qgetenv("MIRVO_BENCH_SLOW_MS"); !slow.isEmpty())
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto &f = frames[i];
            if (f.cpu >= slow.toDouble() || f.wall >= slow.toDouble())
                fprintf(stderr,
                        "slow frame %zu at %.0f: cpu %.1f ms (scroll %.1f, turn %.1f, layout %.1f, paint %.1f), "
                        "wall %.1f ms, %ld page faults, %ld waits, %ld preemptions\n",
                        i, f.offset, f.cpu, f.scrollMs, f.turnMs, f.layoutMs, f.paintMs, f.wall, f.minorFaults,
                        f.waits, f.preempted);
        }
    std::vector<double> wall, cpu;
    double sleeps = 0;
    for (const auto &f : frames) {
        wall.push_back(f.wall);
        cpu.push_back(f.cpu);
        sleeps += double(f.waits);
    }
    // Times the main thread slept inside a frame (waiting on another thread): a frame's wall time
    // then depends on how soon the machine runs that thread, which no CPU profile shows.
    state.counters["main_thread_sleeps"] = sleeps;
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = percentile(wall, 0.5);
    state.counters["p99_ms"] = percentile(wall, 0.99);
    state.counters["max_ms"] = percentile(wall, 1.0);
    state.counters["cpu_median_ms"] = percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["cpu_max_ms"] = percentile(cpu, 1.0);
}

// A finger's pace: 24 points a frame (1,440 points a second).
constexpr CGFloat kStep = 24;

void BM_HomeGridCachedPosters(benchmark::State &state)
{
    HomeGrid grid(1000, 60);
    grid.warmPosters();
    std::vector<HomeGrid::Cost> first, frames;
    for (auto _ : state) {
        // The first pass also resamples each poster once for its cell's size; the second is the
        // steady state the goals are about.
        grid.toTop();
        while (!grid.atEnd())
            first.push_back(grid.frame(kStep));
        grid.toTop();
        while (!grid.atEnd())
            frames.push_back(grid.frame(kStep));
    }
    report(state, frames);
    std::vector<double> firstCpu;
    for (const auto &f : first)
        firstCpu.push_back(f.cpu);
    state.counters["first_pass_cpu_median_ms"] = percentile(firstCpu, 0.5);
    state.counters["first_pass_cpu_p99_ms"] = percentile(firstCpu, 0.99);
}
BENCHMARK(BM_HomeGridCachedPosters)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HomeGridFirstDecode(benchmark::State &state)
{
    std::vector<HomeGrid::Cost> frames;
    for (auto _ : state) {
        state.PauseTiming();
        HomeGrid grid(1000, 1000);
        state.ResumeTiming();
        frames.clear();
        while (!grid.atEnd())
            frames.push_back(grid.frame(kStep));
    }
    report(state, frames);
}
BENCHMARK(BM_HomeGridFirstDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HomeGridTenThousand(benchmark::State &state)
{
    std::vector<HomeGrid::Cost> frames;
    size_t cells = 0;
    for (auto _ : state) {
        HomeGrid grid(10000, 2000);
        frames.clear();
        while (!grid.atEnd())
            frames.push_back(grid.frame(200));
        cells = grid.cellsMade();
    }
    report(state, frames);
    state.counters["cells_made"] = double(cells);
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_HomeGridTenThousand)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
