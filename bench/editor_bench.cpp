// Speed of the editor's interactive paths on a full-size (520 x 520) design:
// a pen stroke segment, one undo and one redo should each stay under 2 ms, a
// full repaint of the canvas at the largest zoom under 8 ms.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "editor/canvas_widget.h"
#include "shapes/design_history.h"
#include "shapes/frames.h"
#include "shapes/pointer_tools.h"

using namespace hanko;

namespace {

struct QuietHost : ToolHost {
    void panBy(QPoint, QPoint) override {}
    void repaint() override {}
    void toolChanged(ToolKind) override {}
    void selectionLifted() override {}
    void designEdited() override {}
};

void fullSize(SealDocument &doc)
{
    buildEmptyDesign(doc, QStringLiteral("角24"));
    for (int x = 60; x < 460; x += 7)
        for (int y = 60; y < 460; ++y)
            doc.design.strokes.at(x, y) = doc.design.strokes.at(x + 1, y) = 1;
    doc.design.render();
}

// One move of a drag: a segment of a width-5 stroke drawn onto the design.
void PenSegment(benchmark::State &state)
{
    SealDocument doc;
    fullSize(doc);
    QuietHost host;
    PointerTools tools(doc, host);
    tools.penWidthIndex = 4;
    tools.press({QPoint(40, 40), Qt::LeftButton, Qt::LeftButton, {}});
    tools.move({QPoint(40, 40), Qt::LeftButton, Qt::NoButton, {}});
    int i = 0;
    for (auto _ : state) {
        const int x = 40 + (i++ % 440);
        tools.move({QPoint(x, 40 + (i % 400)), Qt::LeftButton, Qt::NoButton, {}});
    }
}
BENCHMARK(PenSegment)->Unit(benchmark::kMicrosecond);

// The end of a stroke: design reading and the history step.
void StrokeEnd(benchmark::State &state)
{
    SealDocument doc;
    fullSize(doc);
    DesignHistory history(doc);
    struct Recording : QuietHost {
        DesignHistory *h;
        void designEdited() override { h->recordEdit(QStringLiteral("pen")); }
    } host;
    host.h = &history;
    PointerTools tools(doc, host);
    int i = 0;
    for (auto _ : state) {
        const int y = 40 + (i++ % 440);
        tools.press({QPoint(30, y), Qt::LeftButton, Qt::LeftButton, {}});
        tools.move({QPoint(30, y), Qt::LeftButton, Qt::NoButton, {}});
        tools.move({QPoint(490, y), Qt::LeftButton, Qt::NoButton, {}});
        tools.release({QPoint(490, y), Qt::NoButton, Qt::LeftButton, {}});
    }
}
BENCHMARK(StrokeEnd)->Unit(benchmark::kMillisecond);

// Undo and redo of one stroke, alternately.
void UndoRedo(benchmark::State &state)
{
    SealDocument doc;
    fullSize(doc);
    DesignHistory history(doc);
    {
        QPainter p(&doc.design.bitmap);
        p.fillRect(100, 100, 300, 20, QColor::fromRgba(kStroke));
    }
    doc.design.readBitmap();
    history.recordEdit(QStringLiteral("pen"));
    bool undo = true;
    for (auto _ : state) {
        if (undo)
            history.undo(false);
        else
            history.redo();
        undo = !undo;
    }
}
BENCHMARK(UndoRedo)->Unit(benchmark::kMillisecond);

// A whole canvas paint at zoom 10, the viewport of the editor's default size.
void CanvasRepaintAtLargestZoom(benchmark::State &state)
{
    SealDocument doc;
    fullSize(doc);
    hanko::ui::CanvasWidget canvas(doc);
    canvas.resize(981, 445);
    canvas.setScale(10);
    canvas.setPosition(QPointF(-2000, -2000));
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(CanvasRepaintAtLargestZoom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QApplication>(argc, argv); }
