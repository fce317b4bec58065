#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <dlfcn.h>

#include "app/windows/windows_module.h"
#include "cli/cli.h"

#ifndef HANKO_MODULE_DIR
#define HANKO_MODULE_DIR "lib/hanko"
#endif
#ifndef HANKO_WINDOWS_MODULE_FILE
#define HANKO_WINDOWS_MODULE_FILE "hanko_windows.so"
#endif

namespace {

// Installed under <prefix>/lib/hanko beside bin/; in the build folder beside the program.
QStringList windowsModuleCandidates()
{
    // No application object exists yet to say where the program is.
    const QDir bin = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absoluteDir();
    const QString file = QStringLiteral(HANKO_WINDOWS_MODULE_FILE);
    return {QDir::cleanPath(bin.filePath(QStringLiteral("../" HANKO_MODULE_DIR "/") + file)), bin.filePath(file)};
}

int runWindows(int argc, char **argv)
{
    QTextStream err(stderr);
    const QStringList candidates = windowsModuleCandidates();
    QString path;
    for (const QString &c : candidates)
        if (QFileInfo::exists(c)) {
            path = c;
            break;
        }
    if (path.isEmpty()) {
        err << "hanko: ウィンドウの部品が見つかりません（" << candidates.join(QStringLiteral("、"))
            << "）。プログラムを入れ直してください。\n";
        return 1;
    }
    // Never closed: the windows run to the end of the process.
    void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<HankoWindowsMain>(::dlsym(module, HANKO_WINDOWS_ENTRY)) : nullptr;
    if (!entry) {
        const char *why = ::dlerror();
        err << "hanko: ウィンドウの部品を読み込めません（" << path << "）: " << QString::fromLocal8Bit(why ? why : "")
            << '\n';
        return 1;
    }
    return entry(argc, argv, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (auto rc = hanko::cli::dispatch(argc, argv))
        return *rc;
    return runWindows(argc, argv);
}
