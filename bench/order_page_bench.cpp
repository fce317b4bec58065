// Building the order page of a full-size (520 x 520) design: the design text
// (about 272 KB) and the Shift_JIS page around it. It runs while the user
// waits after "彫刻申込", so it should stay well under a tenth of a second.
#include <benchmark/benchmark.h>

#include "shapes/frames.h"
#include "shop/order_page.h"

using namespace hanko;

namespace {

void fullDesign(SealDocument &doc)
{
    buildEmptyDesign(doc, QStringLiteral("角24"));
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y)
            doc.design.strokes.at(x, y) = (x / 7 + y / 5) % 2;
    doc.design.render();
}

const QString kFormPart = QStringLiteral("<p>印材（角24mm）：<select name=\"sozai\">\r\n"
                                         "<option value=\"aka\">彩樺 9000円</option>\r\n</select>\r\n"
                                         "<input type=\"hidden\" name=\"size\" value=\"ka24\"></p>\r\n");

void designText(benchmark::State &state)
{
    SealDocument doc;
    fullDesign(doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(designAsText(doc.design));
}

void wholePage(benchmark::State &state)
{
    SealDocument doc;
    fullDesign(doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(orderPage(QStringLiteral("https://shop.example"), kFormPart, 520, 520, designAsText(doc.design)));
}

} // namespace

BENCHMARK(designText)->Unit(benchmark::kMillisecond);
BENCHMARK(wholePage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
