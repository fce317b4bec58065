// Whole NC program and impression preview on the largest material (角24,
// 520 x 520) in the two heaviest realistic cases.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include "nc/nc_program.h"
#include "nc/preview.h"
#include "shapes/frames.h"
#include "bench_designs.h"

using namespace hanko;

namespace {

using bench::framelessCarved;

// Red-text style, four large characters filling the face: the background
// between the strokes is carved, with many outlines.
SealDocument framedText()
{
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("角24"));
    {
        // The inner block ends the painter before readBitmap() below reads the pixels it drew.
        QPainter p(&doc.design.bitmap);
        p.setPen(QColor(0, 255, 0));
        QFont font(QStringLiteral("Noto Serif CJK JP"));
        // Qt substitutes another family if this one is not installed, so outlines, line counts and
        // times can differ between machines.
        font.setPixelSize(220);
        font.setBold(true);
        p.setFont(font);
        const QString text = QStringLiteral("山田太郎");
        // The characters fill a 2 x 2 grid row by row: i = 3 gives the box at (260, 260), which
        // ends at 490, inside the 520-pixel side.
        for (int i = 0; i < 4; ++i)
            p.drawText(QRect(30 + (i % 2) * 230, 30 + (i / 2) * 230, 230, 230), Qt::AlignCenter, text.mid(i, 1));
    }
    doc.design.readBitmap();
    return doc;
}

void program(benchmark::State &state, SealDocument (*make)())
{
    SealDocument doc = make();
    NcSettings s;
    s.reciprocate = state.range(0) != 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        const QStringList nc = buildNcProgram(doc.design, s);
        // The count is kept outside the loop because each iteration's program is destroyed before
        // the counter is set.
        lines = nc.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void impression(benchmark::State &state, SealDocument (*make)())
{
    SealDocument doc = make();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderImpression(doc.design));
        benchmark::ClobberMemory();
    }
}

void fileBytes(benchmark::State &state)
{
    SealDocument doc = framelessCarved();
    // Built before the loop, with default settings, so that only the conversion to bytes is timed.
    const QStringList nc = buildNcProgram(doc.design, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(ncFileBytes(nc));
}

} // namespace

// The argument becomes reciprocate: 0 runs with it off, 1 with it on.
BENCHMARK_CAPTURE(program, frameless_carved, framelessCarved)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(program, framed_text, framedText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(impression, frameless_carved, framelessCarved)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(impression, framed_text, framedText)->Unit(benchmark::kMillisecond);
BENCHMARK(fileBytes)->Unit(benchmark::kMillisecond);

// The designs are made inside the benchmarks, after runBenchmarks has created the application
// object that drawing text with QFont needs.
int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QGuiApplication>(argc, argv); }
