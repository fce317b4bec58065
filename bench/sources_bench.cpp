// The import's threshold pass (run on every move of the brightness bar) and
// opening a design file, both on the largest material (角24, 520 x 520).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include "shapes/frames.h"
#include "sources/design_file.h"
#include "sources/picture_import.h"

using namespace hanko;

namespace {

void thresholdAt520(benchmark::State &state)
{
    // A photo-like cut-out: a smooth gradient with dark strokes.
    QImage cut(520, 520, QImage::Format_ARGB32);
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 520; ++x)
            cut.setPixel(x, y, qRgb((x * 255) / 519, (y * 255) / 519, ((x + y) * 255) / 1038));
    QImage out;
    int value = 0;
    for (auto _ : state) {
        thresholdPass(cut, value, out);
        value = (value + 37) % 256;
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(thresholdAt520)->Unit(benchmark::kMillisecond);

void openDesign520(benchmark::State &state)
{
    QTemporaryDir dir;
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("角24"));
    {
        QPainter p(&doc.bmp1);
        p.setPen(QPen(QColor(0, 255, 0), 12));
        for (int i = 0; i < 12; ++i)
            p.drawLine(40 + i * 36, 40, 480 - i * 30, 480);
    }
    doc.MyClearner();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("d.png"));
    writeImageAtomically(doc.bmp1, path);
    SealDocument read;
    for (auto _ : state) {
        const DesignImage image = readDesignImage(path);
        if (!file_read(read, image.image))
            state.SkipWithError("not read");
    }
}
BENCHMARK(openDesign520)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
