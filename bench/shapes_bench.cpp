// Speed of the raster shape operations on full-size (520 x 520) designs. Each
// user action should fit in one frame at 60 Hz (16 ms).
#include <benchmark/benchmark.h>

#include <functional>

#include "document/seal_document.h"
#include "shapes/corners.h"
#include "shapes/flood_fill.h"
#include "shapes/frames.h"
#include "shapes/selection.h"
#include "shapes/tool_actions.h"

using namespace hanko;

namespace {

constexpr int kSide = 520;

void fullSizeDesign(SealDocument &doc, const std::function<bool(int, int)> &ink)
{
    buildEmptyDesign(doc, QStringLiteral("角24"));
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y)
            doc.design.strokes.at(x, y) = ink(x, y) ? 1 : 0;
    doc.design.render();
}

// Patterns that make a one-pass labelling merge as often as possible.
bool comb(int x, int y) { return x % 2 == 1 && y < kSide - 1; } // teeth joined only at the bottom
bool maze(int x, int y)                                         // one corridor folding back and forth
{
    if (y % 2 == 0)
        return false;
    return (y / 2) % 2 ? x != 0 : x != kSide - 1;
}
bool uTiles(int x, int y) // a checkerboard of small U shapes
{
    const int tx = x % 8, ty = y % 8;
    const bool flip = ((x / 8) + (y / 8)) % 2;
    const int row = flip ? 7 - ty : ty;
    return (tx == 1 || tx == 6) ? row >= 1 && row <= 6 : (tx > 1 && tx < 6 && row == 6);
}

// The design as it was, put back outside the timed part of each iteration.
struct Snapshot {
    explicit Snapshot(const SealDocument &doc) : design(doc.design.strokes), picture(doc.design.bitmap.copy()) {}
    void restore(benchmark::State &state, SealDocument &doc) const
    {
        state.PauseTiming();
        doc.design.strokes = design;
        doc.design.bitmap = picture.copy();
        state.ResumeTiming();
    }
    BytePlane design;
    QImage picture;
};

const std::function<bool(int, int)> kPatterns[] = {comb, maze, uTiles};
const char *kNames[] = {"comb", "maze", "u_tiles"};

void Fill(benchmark::State &state)
{
    SealDocument doc;
    fullSizeDesign(doc, kPatterns[state.range(0)]);
    state.SetLabel(kNames[state.range(0)]);
    const Snapshot before(doc);
    for (auto _ : state) {
        fillRelease(doc, 0, 0); // the background, one region reaching everywhere
        before.restore(state, doc);
    }
}
BENCHMARK(Fill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void PointSelection(benchmark::State &state)
{
    SealDocument doc;
    fullSizeDesign(doc, kPatterns[state.range(0)]);
    state.SetLabel(kNames[state.range(0)]);
    int sx = 0, sy = 0;
    while (doc.design.strokes.at(sx, sy) != 1)
        (++sx == kSide) ? (sx = 0, ++sy) : 0;
    const Snapshot before(doc);
    for (auto _ : state) {
        pointSelection(doc, sx, sy);
        before.restore(state, doc);
    }
}
BENCHMARK(PointSelection)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The corner tools on a rectangle covering the whole design, around a large
// block whose corner lies inside it; with the release's design reading.
void Corner(benchmark::State &state)
{
    SealDocument doc;
    fullSizeDesign(doc, [](int x, int y) { return x >= 200 && y >= 150; });
    const bool round = state.range(0) == 0;
    state.SetLabel(round ? "kadomaru" : "tyokkaku");
    for (auto _ : state) {
        if (round)
            kadomaru(doc.design, 0, 0, kSide - 1, kSide - 1);
        else
            tyokkaku(doc.design, 0, 0, kSide - 1, kSide - 1);
        benchmark::DoNotOptimize(doc.design.bitmap.constBits());
    }
}
BENCHMARK(Corner)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void CornerRelease(benchmark::State &state)
{
    SealDocument doc;
    fullSizeDesign(doc, [](int x, int y) { return x >= 200 && y >= 150; });
    const bool round = state.range(0) == 0;
    state.SetLabel(round ? "kadomaru" : "tyokkaku");
    const Snapshot before(doc);
    for (auto _ : state) {
        cornerRelease(doc, round ? CornerShape::Round : CornerShape::Square, 0, 0, kSide - 1, kSide - 1);
        before.restore(state, doc);
    }
}
BENCHMARK(CornerRelease)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// One arrow press on a selection of the whole design with every stage busy:
// moved and grown, bent both ways, thickened and thinned, stretching on.
void ArrowPress(benchmark::State &state)
{
    SealDocument doc;
    fullSizeDesign(doc, uTiles);
    selectAll(doc);
    // Some design ink left beside the selection, so the stretch joins have work.
    for (int y = 0; y < kSide; y += 3)
        doc.design.strokes.at(260, y) = 1;
    doc.transform.offsetX = 40;
    doc.transform.offsetY = -20;
    doc.transform.zoomX = 15;
    doc.transform.zoomY = -10;
    doc.transform.bendSide = BendSide::Center;
    doc.transform.bendX = 30;
    doc.transform.bendY = -25;
    doc.transform.thickenX = 3;
    doc.transform.thickenY = -2;
    const bool stretching = state.range(0) == 1;
    state.SetLabel(stretching ? "stretching" : "plain");
    for (auto _ : state)
        arrowPress(doc, TransformChoice::Move, Arrow::Right, 1, stretching);
}
BENCHMARK(ArrowPress)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
