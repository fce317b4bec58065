// How long the window's thread is held on the two roads that wait for heavy
// work: a phone's photo decoded for the import, and the shop's first page,
// which starts the browser engine. A repeating 10 ms timer stands in for the
// window's repaints; the counter longest_stall_ms is the longest it went
// without running (the goal: under 200 ms).
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "shop/shop_server.h"
#include "shop/ui/shop_browser.h"
#include "base/bounded_image.h"
#include "ui_common/background_work.h"

using namespace hanko;

namespace {

// Watches the event loop while it lives: the longest gap between two ticks.
class StallWatch {
public:
    StallWatch()
    {
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        clock_.start();
        tick_.start(10);
    }
    qint64 longestMs()
    {
        longest_ = std::max(longest_, clock_.restart());
        return longest_;
    }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

QString photoOf(const QTemporaryDir &dir, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 196, 190));
    QPainter p(&img);
    p.setPen(QPen(Qt::black, w / 100));
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    p.end();
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    img.save(path, "JPEG", 90);
    return path;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The import's road: the picture read beside the window (arg 1), or on the
// window's own thread as it was (arg 0), for comparison.
void importPhotoWait(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = photoOf(dir, 8000, 6000);
    const bool beside = state.range(0) != 0;
    qint64 longest = 0;
    for (auto _ : state) {
        StallWatch watch;
        spin(30);
        QImage picture;
        if (beside) {
            auto read = std::make_shared<QImage>();
            ui::waitBeside([read, path] { *read = readPicture(path); }, QStringLiteral("画像を読み込んでいます…"));
            picture = *read;
        } else {
            picture = readPicture(path);
        }
        spin(30);
        benchmark::DoNotOptimize(picture);
        longest = std::max(longest, watch.longestMs());
    }
    state.counters["longest_stall_ms"] = double(longest);
}
BENCHMARK(importPhotoWait)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The shop's first page, from the request to the page loaded: once a run,
// since the engine starts only once.
void shopFirstPageWait(benchmark::State &state)
{
    QTemporaryDir dir;
    ShopServer server(dir.filePath(QStringLiteral("orders")));
    server.listen(0);
    ui::ShopBrowser::setStoragePath(dir.filePath(QStringLiteral("browser")));
    qint64 longest = 0;
    for (auto _ : state) {
        ui::ShopBrowser browser(nullptr, "WebBrowser1");
        browser.setAllowed({server.baseUrl()});
        browser.resize(640, 480);
        browser.show();
        spin(30);
        StallWatch watch;
        QEventLoop loaded;
        QObject::connect(&browser, &ui::ShopBrowser::pageLoaded, &loaded, &QEventLoop::quit);
        browser.load(QUrl(server.baseUrl() + QStringLiteral("/upload/inzai2.php")));
        loaded.exec();
        longest = std::max(longest, watch.longestMs());
    }
    state.counters["longest_stall_ms"] = double(longest);
}
BENCHMARK(shopFirstPageWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // As the program starts the engine (and, offscreen, without the GPU).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    return hanko::bench::runBenchmarks<QApplication>(argc, argv);
}
