// The cut simulation with the default V-bit on the largest material (角24):
// the dense program (about 150k lines of short moves) must stay under a
// second on one core; the large-area program is the other extreme.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QGuiApplication>

#include "machine/cut_simulation.h"
#include "nc/nc_program.h"
#include "shapes/frames.h"
#include "bench_designs.h"

using namespace hanko;

namespace {

using bench::framelessCarved;

// Red-text style with standing squares of n pixels on a 2n pitch over the
// whole face: every square is an outline, so the program is of short moves.
template <int n>
SealDocument framedDots()
{
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("角24"));
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y)
            doc.design.strokes.at(x, y) = doc.design.material.at(x, y) && (x / n + y / n) % 2 == 0;
    doc.design.render();
    return doc;
}

void simulate(benchmark::State &state, SealDocument (*make)())
{
    SealDocument doc = make();
    NcSettings s;
    s.diameter = QStringLiteral("24");
    s.reciprocate = state.range(0) != 0;
    const QStringList program = buildNcProgram(doc.design, s);
    for (auto _ : state) {
        const CutSimulation sim = simulateCut(program, doc.design, s);
        benchmark::DoNotOptimize(sim.report.overCutMm2);
    }
    state.counters["lines"] = static_cast<double>(program.size());
}

void pictures(benchmark::State &state)
{
    SealDocument doc = framelessCarved();
    NcSettings s;
    s.diameter = QStringLiteral("24");
    const CutSimulation sim = simulateCut(buildNcProgram(doc.design, s), doc.design, s);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reliefImage(sim));
        benchmark::DoNotOptimize(predictedImpression(sim));
        benchmark::DoNotOptimize(differenceImage(sim));
    }
}

} // namespace

BENCHMARK_CAPTURE(simulate, frameless_carved, framelessCarved)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simulate, dense, framedDots<3>)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(pictures)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QGuiApplication>(argc, argv); }
