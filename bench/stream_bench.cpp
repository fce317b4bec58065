// Lines per second streamed to the simulated controller (instant answers)
// through a pseudo-terminal and the USB serial link: the per-line cost must be
// the pause plus the reply's round trip, with no reply timeouts.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "machine/pty_simulator.h"
#include "machine/serial_link.h"
#include "machine/streamer.h"

using namespace hanko;

namespace {

// Starts the streamer and waits in a nested event loop until finished arrives or the 120 s guard
// fires. The return value tells which: true means finished came and *result was filled, false
// leaves *result as it was.
bool streamAndWait(Streamer &streamer, const QStringList &lines, int pauseMs, StreamResult *result)
{
    QEventLoop loop;
    bool done = false;
    auto c = QObject::connect(&streamer, &Streamer::finished, [&](const StreamResult &r) {
        *result = r;
        done = true;
        loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(120000);
    // finished may already be emitted inside start(). A quit() before exec() has no effect, so
    // without the test of done the loop would sit until the guard.
    if (streamer.start(lines, pauseMs) && !done)
        loop.exec();
    // The lambda refers to this call's locals and the streamer outlives them, so a later run would
    // write through dead references if it stayed connected.
    QObject::disconnect(c);
    return done;
}

void BM_StreamOverPty(benchmark::State &state)
{
    const int pauseMs = int(state.range(0));
    const int count = int(state.range(1));
    PtySimulator pty;
    if (!pty.start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    SerialLink link(pty.portName(), 115200);
    QEventLoop opening;
    QObject::connect(&link, &MachineLink::opened, &opening, &QEventLoop::quit);
    link.open();
    opening.exec();
    Streamer streamer;
    streamer.setLink(&link);
    StreamResult r;
    // Sent before the timed loop, so these two lines are not part of the measured time.
    streamAndWait(streamer, {QStringLiteral("$H"), QStringLiteral("F500")}, 0, &r);

    QStringList lines;
    // X swings between -1.25 and 1.25 while Y climbs by 0.01, so no two neighbours are equal: i =
    // 3 gives "G01 X1.25 Y0.030".
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("G01 X%1 Y%2").arg(i % 2 ? 1.25 : -1.25).arg(i * 0.01, 0, 'f', 3);
    int timeouts = 0;
    for (auto _ : state) {
        if (!streamAndWait(streamer, lines, pauseMs, &r) || !r.allOk()) {
            state.SkipWithError("stream did not complete");
            return;
        }
        timeouts += r.timeouts;
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations() * count), benchmark::Counter::kIsRate);
    state.counters["timeouts"] = timeouts;
}

} // namespace

// Each pair is the pause in ms and the line count. Real time is used because the run mostly waits,
// which CPU time would not show.
BENCHMARK(BM_StreamOverPty)->Args({0, 500})->Args({10, 50})->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QCoreApplication>(argc, argv); }
