// A glitch label of 300 x 60 points ticking and drawing thirty times a second must cost under
// 10 % of one core: under 3.3 ms a frame. Reported: the median time of one frame (tick + draw).
#include "bench/BenchApplication.h"
#include "platform/ui/core/UIFont.h"
#include "views/GlitchLabel.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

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
