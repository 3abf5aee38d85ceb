// A glitch label of 300 x 60 points ticking and drawing thirty times a second must cost under
// 10 % of one core: under 3.3 ms a frame. Reported: the median time of one frame (tick + draw).
#include "platform/ui/core/UIFont.h"
#include "views/GlitchLabel.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void ensureApplication()
{
    static std::unique_ptr<QGuiApplication> app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_glitch";
        static char *argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

void GlitchLabelFrame(benchmark::State &state)
{
    ensureApplication();
    auto label = GlitchLabel::make(CGRectMake(0, 0, 300, 60));
    label->setText(QStringLiteral("Mirvo"));
    label->setFont(UIFont::boldSystemFontOfSize(40));
    for (auto _ : state) {
        label->tick();
        label->layer()->displayIfNeeded(); // the drawing pass: drawRect into the layer's bitmap
        benchmark::DoNotOptimize(label->layer()->contents());
    }
}
BENCHMARK(GlitchLabelFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
