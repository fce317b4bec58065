#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

namespace hanko::bench {

// Runs the registered benchmarks under an application object App: QCoreApplication,
// QGuiApplication where images and fonts are drawn, QApplication for widgets.
template <class App>
int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace hanko::bench
