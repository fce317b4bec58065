// The seal check on the largest material (角24): the impression-level check
// runs on every return to the guide and must stay well under 50 ms; the whole
// check (two programs and two cut simulations when the correction is tried)
// under three seconds on one core, since the editor waits for it.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QGuiApplication>

#include "bench_designs.h"
#include "machine/seal_check.h"

using namespace hanko;

namespace {

// Framed, with bars of 2 to 12 pixels across the face: thin strokes, eaten
// strokes and the correction to try.
SealDocument framedBars()
{
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("角24"));
    int x = 60;
    for (int w = 2; x + w < 460; w = w % 12 + 2, x += w + 24)
        for (int i = x; i < x + w; ++i)
            for (int y = 80; y < 440; ++y)
                doc.design.strokes.at(i, y) = 1;
    doc.design.render();
    return doc;
}

void check(benchmark::State &state, SealDocument (*make)())
{
    const SealDocument doc = make();
    NcSettings s;
    s.diameter = QStringLiteral("24");
    const SealCheckOptions options{.registered = true, .cut = state.range(0) != 0};
    for (auto _ : state) {
        const SealCheckResult r = checkSeal(doc.design, s, options);
        benchmark::DoNotOptimize(r.findings.size());
    }
}

} // namespace

BENCHMARK_CAPTURE(check, framed_bars, framedBars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(check, frameless_carved, bench::framelessCarved)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QGuiApplication>(argc, argv); }
