// Start-up of the program: `hanko --version` (what every subcommand pays
// before its work) should come close to a bare QtCore program, since the
// commands map no window library, and the guide window should be on screen
// within 0.3 s with a 24 mm design saved at the last exit.
//
// All are whole processes: the guide's runs this program again with
// --show-guide, which loads the windows module and starts it exactly as the
// program does, ending once the guide is exposed, so library loading and
// picture formats count as they do for the user.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "app/windows/windows_module.h"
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

// The same for a program that links QtCore alone: what no command can beat.
void BareQtCoreProcess(benchmark::State &state)
{
    runProcess(state, QStringLiteral(HANKO_BARE_QTCORE), {QStringLiteral("--version")});
}
BENCHMARK(BareQtCoreProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// From exec to the guide window exposed, with a 24 mm autosave to read.
void GuideShown(benchmark::State &state)
{
    runProcess(state, benchProgram(), {QStringLiteral("--show-guide")});
}
BENCHMARK(GuideShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own start from the windows module, ended as soon as the guide can be seen.
int showGuide(int argc, char **argv)
{
    void *module = ::dlopen(HANKO_WINDOWS_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<HankoWindowsMain>(::dlsym(module, HANKO_WINDOWS_ENTRY)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 1;
    }
    return entry(argc, argv, HANKO_WINDOWS_EXIT_WHEN_SHOWN);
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
