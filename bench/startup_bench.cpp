// Start-up of the program: `hanko --version` (what every subcommand pays
// before its work) should take a small fraction of the ~95 ms it took while
// the program linked the web engine, and the guide window should be on
// screen within 0.3 s with a 24 mm design saved at the last exit.
//
// Both are whole processes: the second runs this program again with
// --show-guide, which starts the windows exactly as the program does and
// ends once the guide is exposed, so library loading counts as it does for
// the user.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstring>

#include "app/guide_window.h"
#include "app/window_table.h"
#include "shapes/frames.h"
#include "document/design_file.h"

using namespace hanko;

namespace {

QString &benchProgram()
{
    static QString path;
    return path;
}

// A folder holding a 24 mm design saved at the last exit, and settings of its own.
QTemporaryDir &dataFolder()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        SealDocument doc;
        buildEmptyDesign(doc, QStringLiteral("角24"));
        for (int x = 60; x < 460; x += 7)
            for (int y = 60; y < 460; ++y)
                doc.design.strokes.at(x, y) = 1;
        doc.design.render();
        writeImageAtomically(doc.design.bitmap, QDir(dir.path()).filePath(QStringLiteral("morivel.png")));
        return true;
    }();
    (void)written;
    return dir;
}

void runProcess(benchmark::State &state, const QString &program, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HANKO_DATA_DIR"), dataFolder().path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataFolder().path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("the process failed");
            return;
        }
    }
}

// `hanko --version`: the program's start and end, nothing else.
void VersionProcess(benchmark::State &state)
{
    runProcess(state, QStringLiteral(HANKO_BINARY), {QStringLiteral("--version")});
}
BENCHMARK(VersionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// From exec to the guide window exposed, with a 24 mm autosave to read.
void GuideShown(benchmark::State &state)
{
    runProcess(state, benchProgram(), {QStringLiteral("--show-guide")});
}
BENCHMARK(GuideShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own start, ended as soon as the guide can be seen.
int showGuide(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hanko"));
    QApplication::setApplicationDisplayName(QStringLiteral("モリベル"));
    QFont ui = QApplication::font();
    ui.setFamilies({QStringLiteral("Noto Sans CJK JP")});
    QApplication::setFont(ui);
    ui::WindowTable windows;
    windows.start();
    QWindow *guide = windows.find<ui::GuideWindow>()->windowHandle();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (guide && guide->isExposed())
            QCoreApplication::exit(0);
    });
    poll.start(1);
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--show-guide") == 0)
        return showGuide(argc, argv);
    QCoreApplication app(argc, argv);
    benchProgram() = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
