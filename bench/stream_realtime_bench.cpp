// Streaming against the simulated controller in real time, behind a
// pseudo-terminal with 20 ms added each way (a Bluetooth module's latency):
// how close the wall time comes to the motion time the controller needs.
//   fast mode:   wall / motion should stay at or below 1.05
//   line mode:   the ratio, for comparison
//   status polling ("?" every 200 ms) should add at most 2 % (compare
//   BM_FastMode/…/1 with BM_FastMode/…/0)
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "machine/pty_simulator.h"
#include "machine/serial_link.h"
#include "machine/streamer.h"

using namespace hanko;

namespace {

constexpr int kLatencyMs = 20;

// Runs the event loop until done() or the limit.
void runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > limitMs)
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
}

// Short moves as the carving passes make them: 0.05 mm steps at 300 mm/min,
// 20 ms each by the trapezoid model.
QStringList shortMoves(int count)
{
    QStringList lines = {QStringLiteral("F300")};
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("G1 X%1 Y%2").arg((i % 40) * 0.05, 0, 'f', 3).arg((i / 40) * 0.05, 0, 'f', 3);
    return lines;
}

void stream(benchmark::State &state, StreamMode mode, int count, bool polling)
{
    PtySimulator pty(true);
    if (!pty.start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    pty.setLatency(kLatencyMs);
    SerialLink link(pty.portName(), 115200);
    bool opened = false;
    QObject::connect(&link, &MachineLink::opened, [&] { opened = true; });
    link.open();
    runUntil([&] { return opened; }, 5000);
    Streamer streamer;
    streamer.statusIntervalMs = polling ? 200 : 0;
    streamer.setLink(&link);
    bool finished = false;
    StreamResult result;
    QObject::connect(&streamer, &Streamer::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    StreamOptions home;
    home.pauseMs = 0;
    streamer.start({QStringLiteral("$H")}, home);
    runUntil([&] { return finished && !pty.simulator().busy(); }, 30000);

    const QStringList lines = shortMoves(count);
    StreamOptions o;
    o.mode = mode;
    o.pauseMs = 10;
    double ratio = 0, motion = 0, wall = 0;
    for (auto _ : state) {
        finished = false;
        const double motionBefore = pty.simulator().motionSeconds();
        QElapsedTimer clock;
        clock.start();
        if (!streamer.start(lines, o)) {
            state.SkipWithError("could not start");
            return;
        }
        runUntil([&] { return finished && !pty.simulator().busy(); }, 3600 * 1000);
        const double w = clock.nsecsElapsed() / 1e9;
        if (!result.allOk() || pty.simulator().rxOverflows() > 0) {
            state.SkipWithError("stream did not complete cleanly");
            return;
        }
        const double m = pty.simulator().motionSeconds() - motionBefore;
        state.SetIterationTime(w);
        wall += w;
        motion += m;
    }
    ratio = motion > 0 ? wall / motion : 0;
    state.counters["wall_s"] = wall / double(state.iterations());
    state.counters["motion_s"] = motion / double(state.iterations());
    state.counters["wall_over_motion"] = ratio;
    state.counters["lines"] = count;
}

// HANKO_BENCH_LINES shortens a run (a quick look; the targets are for 10,000 lines).
int lineCount(const benchmark::State &state)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("HANKO_BENCH_LINES", &ok);
    return ok && n > 0 ? n : int(state.range(0));
}

void BM_FastMode(benchmark::State &state) { stream(state, StreamMode::Fast, lineCount(state), state.range(1) != 0); }
void BM_LineMode(benchmark::State &state) { stream(state, StreamMode::Line, lineCount(state), true); }

} // namespace

BENCHMARK(BM_FastMode)->Args({10000, 1})->Args({10000, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LineMode)->Args({1000})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QCoreApplication>(argc, argv); }
