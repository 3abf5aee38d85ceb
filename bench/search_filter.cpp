// Search as you type over 100,000 names: each keystroke's filter and table reload (up to the
// layout that tiles the visible rows) must stay under 5 ms median on the main thread. Reported
// per text length, 1 to 6 letters, Latin ("matrix") and Arabic ("الرحلة"): the median and the
// 99th percentile of single keystrokes, each typed after the shorter texts before it, in the main
// thread's CPU time (the machine's other load does not count).
#include "app/AppDelegate.h"
#include "browse/SearchViewController.h"
#include "components/database/Database.h"
#include "platform/foundation/AppHome.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>

namespace {
const QString kLatin = QStringLiteral("matrix");
const QString kArabic = QStringLiteral("الرحلة");

// Titles made of catalogue-like words, half Latin and half Arabic, so that short texts match many
// names and longer ones few.
QStringList makeNames(int count)
{
    const QStringList latin{"The", "Matrix", "Man", "Iron", "Dark", "Night", "Return", "of", "the", "King",
                            "Lost", "City", "Star", "War", "Mat", "Rise", "Black", "Widow", "Super", "Trip"};
    const QStringList arabic{"الرحلة", "المدينة", "الرعب", "في", "ليل", "البحر", "الأخيرة", "حب", "الرحل",
                             "مدرسة", "العودة", "الملك", "الحياة", "قصة", "الرح", "بيت", "شارع", "نجم"};
    QRandomGenerator rng(2026);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QStringList &words = i % 2 ? arabic : latin;
        QStringList title;
        const int length = 2 + int(rng.bounded(3));
        for (int w = 0; w < length; ++w)
            title << words[int(rng.bounded(qsizetype(words.size())))];
        title << QString::number(i);
        names << title.join(' ');
    }
    return names;
}

struct Screen {
    QTemporaryDir home;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<SearchViewController> search;

    Screen()
    {
        AppHome::setPathForTesting(home.path());
        registerAppClasses();
        DatabaseSettings settings;
        settings.importSampleCatalogue = false;
        Database::configure(settings);
        auto storyboard = UIStoryboard::storyboardWithName("Main");
        tabs = std::dynamic_pointer_cast<UITabBarController>(storyboard->instantiateScene("tabs"));
        window = UIWindow::make();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        tabs->setSelectedIndex(2);
        window->layoutIfNeeded();
        auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController());
        search = std::dynamic_pointer_cast<SearchViewController>(nav->topViewController());
        search->categs = makeNames(100000);
        keystroke(QStringLiteral("x")); // the names' lower-case forms are made on the first one
        keystroke(QString());
    }
    void keystroke(const QString &text)
    {
        search->searchBar->setText(text);
        search->searchBarTextDidChange(*search->searchBar, text);
        window->layoutIfNeeded();
    }
};

Screen &screen()
{
    static int argc = 1;
    static char name[] = "bench_search_filter";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
    static Screen s;
    return s;
}

// The main thread's own CPU time: other work on the machine does not count against a keystroke.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One repetition is one keystroke: the text grows to `letters` letters of the word.
void Keystroke(benchmark::State &state, const QString &word)
{
    auto &s = screen();
    const int letters = int(state.range(0));
    for (auto _ : state) {
        s.keystroke(QString());
        for (int i = 1; i < letters; ++i)
            s.keystroke(word.left(i));
        const double start = threadSeconds();
        s.keystroke(word.left(letters));
        state.SetIterationTime(threadSeconds() - start);
    }
    state.counters["shown"] = double(s.search->resulty.size());
}

double percentile99(const std::vector<double> &values)
{
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
}

void configure(benchmark::internal::Benchmark *b)
{
    b->DenseRange(1, 6)->UseManualTime()->Iterations(1)->Repetitions(101)->ReportAggregatesOnly(true)
        ->ComputeStatistics("p99", percentile99)->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK_CAPTURE(Keystroke, latin, kLatin)->Apply(configure);
BENCHMARK_CAPTURE(Keystroke, arabic, kArabic)->Apply(configure);

BENCHMARK_MAIN();
