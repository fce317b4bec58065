// The laser program, its simulation and its planned time on the largest
// material (角24), for the design carved all over but for thin ribs: as a seal
// nearly the whole face burns; as a stamp the ribs stand on their shoulders,
// the power changing every cell or two next to them.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QGuiApplication>

#include "bench_designs.h"
#include "machine/laser_simulation.h"
#include "machine/motion_planner.h"
#include "nc/laser_program.h"

using namespace hanko;

namespace {

LaserSettings settings(benchmark::State &state)
{
    LaserSettings s;
    s.diameter = QStringLiteral("24");
    s.kind = state.range(0) != 0 ? LaserKind::Stamp : LaserKind::Seal;
    return s;
}

void program(benchmark::State &state)
{
    const SealDocument doc = bench::framelessCarved();
    const LaserSettings s = settings(state);
    qsizetype lines = 0;
    for (auto _ : state) {
        const QStringList p = buildLaserProgram(doc.design, s);
        lines = p.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void simulate(benchmark::State &state)
{
    const SealDocument doc = bench::framelessCarved();
    const LaserSettings s = settings(state);
    const QStringList p = buildLaserProgram(doc.design, s);
    for (auto _ : state) {
        const CutSimulation sim = simulateLaser(p, doc.design, s);
        benchmark::DoNotOptimize(sim.report.agreement);
    }
    state.counters["lines"] = static_cast<double>(p.size());
}

void plan(benchmark::State &state)
{
    const SealDocument doc = bench::framelessCarved();
    const LaserSettings s = settings(state);
    const QStringList p = buildLaserProgram(doc.design, s);
    ControllerSettings laser;
    laser.laserMode = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(plannedTotal(p, laser));
    state.counters["lines"] = static_cast<double>(p.size());
}

} // namespace

BENCHMARK(program)->ArgName("stamp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(simulate)->ArgName("stamp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(plan)->ArgName("stamp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QGuiApplication>(argc, argv); }
