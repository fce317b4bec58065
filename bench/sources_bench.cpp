// The import's threshold pass (run on every move of the brightness bar) and
// opening a design file, both on the largest material (角24, 520 x 520); and a
// phone's photo through the whole import, with the process's peak memory.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shapes/frames.h"
#include "base/bounded_image.h"
#include "document/design_file.h"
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
        QPainter p(&doc.design.bitmap);
        p.setPen(QPen(QColor(0, 255, 0), 12));
        for (int i = 0; i < 12; ++i)
            p.drawLine(40 + i * 36, 40, 480 - i * 30, 480);
    }
    doc.design.readBitmap();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("d.png"));
    writeImageAtomically(doc.design.bitmap, path);
    SealDocument read;
    for (auto _ : state) {
        const DesignImage image = readDesignImage(path);
        if (!file_read(read, image.image))
            state.SkipWithError("not read");
    }
}
BENCHMARK(openDesign520)->Unit(benchmark::kMillisecond);

// A photo-like JPEG: gradients and dark strokes, as a camera writes it. Made in a
// child process, so that the picture drawn here never counts in this one's peak memory.
QString photoJpeg(const QTemporaryDir &dir, int w, int h)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("photo-%1x%2.jpg").arg(w).arg(h));
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return path;
    }
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb(128 + (x * 127) / w, 100 + (y * 155) / h, ((x ^ y) & 0x3F) + 150);
    }
    {
        QPainter p(&img);
        p.setPen(QPen(Qt::black, w / 60.0));
        for (int i = 0; i < 10; ++i)
            p.drawLine(w / 10 + i * w / 14, h / 8, w - i * w / 12, h - h / 8);
    }
    _exit(img.save(path, "JPEG", 92) ? 0 : 1);
}

// What "hanko import" does with a photo, onto a 15 mm design.
void importPhoto(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = photoJpeg(dir, int(state.range(0)), int(state.range(1)));
    if (!QFileInfo::exists(path))
        state.SkipWithError("the photo was not made");
    for (auto _ : state) {
        const QImage picture = readPicture(path);
        SealDocument doc;
        buildEmptyDesign(doc, QStringLiteral("15"));
        const int S = doc.side();
        const PictureView view =
            placeInCircle(picture.size(), S, 1.0, QPointF(picture.width() / 2.0, picture.height() / 2.0));
        const int side = S - 2 * kImportMargin;
        takeImportedDesign(doc, thresholdPass(cutOut(picture, view, QSize(side, side), S), 128));
        benchmark::DoNotOptimize(doc.design.bitmap.constBits());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0; // the process's peak so far
}
// 12 MP, then 48 MP and 108 MP phone photos.
BENCHMARK(importPhoto)->Args({4000, 3000})->Args({8000, 6000})->Args({12000, 9000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QGuiApplication>(argc, argv); }
