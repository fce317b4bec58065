// The planner's estimate of a dense program: the largest material (角24) in
// white-text style, its face a grid of 4 x 4 pixel dots every 6 pixels, each
// carved (about 175,000 lines). It must stay well under a second: the machine
// window plans the program at every preview and every start.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QGuiApplication>

#include "machine/motion_planner.h"
#include "nc/nc_program.h"
#include "shapes/frames.h"

using namespace hanko;

namespace {

QStringList denseProgram()
{
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("角24"));
    toggleFrameStyle(doc.design, FrameStyle::White);
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y)
            doc.design.strokes.at(x, y) = doc.design.material.at(x, y) && x % 6 > 1 && y % 6 > 1;
    doc.design.render();
    NcSettings s;
    s.reciprocate = true;
    return buildNcProgram(doc.design, s);
}

void plannerEstimate(benchmark::State &state)
{
    const QStringList program = denseProgram();
    const ControllerSettings settings = ControllerSettings{}.withAcceleration(double(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        total = plannedTotal(program, settings);
        benchmark::DoNotOptimize(total);
    }
    state.counters["lines"] = double(program.size());
    state.counters["seconds"] = total;
}

} // namespace

BENCHMARK(plannerEstimate)->Arg(500)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QGuiApplication>(argc, argv); }
