/*
 * Finds the browser plugin, checks that the engine can start, and loads the plugin into the
 * running program. loadBrowserModule runs load on its first call and keeps the outcome; load picks
 * a file from browserModuleCandidates and passes it to loadBrowserModuleFile. Conditions that
 * would end the whole process are dealt with before the plugin is loaded, so they come back as a
 * message in problem.
 */
#include "shop/ui/browser_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <unistd.h>

#include "shop/ui/browser_module.h"

#ifndef HANKO_BROWSER_MODULE_DIR
#define HANKO_BROWSER_MODULE_DIR "lib/hanko"
#endif
#ifndef HANKO_BROWSER_MODULE_FILE
#define HANKO_BROWSER_MODULE_FILE "hanko_browser.so"
#endif

namespace hanko::ui {

QStringList browserModuleCandidates()
{
    const QString file = QStringLiteral(HANKO_BROWSER_MODULE_FILE);
    const QDir bin(QCoreApplication::applicationDirPath());
    QStringList c;
    // The named file is listed without a check that it exists; load skips it when it is missing
    // and goes on to the installed places.
    if (const QString named = qEnvironmentVariable("HANKO_BROWSER_MODULE"); !named.isEmpty())
        c << named;
    c << QDir::cleanPath(bin.filePath(QStringLiteral("../" HANKO_BROWSER_MODULE_DIR "/") + file)) << bin.filePath(file);
    return c;
}

namespace {

// The engine's helper program; without it the engine ends the whole process.
bool helperProcessExists()
{
    // When the variable is set it decides alone: a wrong path there gives false even if the helper
    // is installed in one of the usual places.
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!named.isEmpty())
        return QFileInfo(named).isExecutable();
    const QDir beside(QCoreApplication::applicationDirPath());
    return QFileInfo(QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
                         .filePath(QStringLiteral("QtWebEngineProcess")))
               .isExecutable() ||
           QFileInfo(beside.filePath(QStringLiteral("QtWebEngineProcess"))).isExecutable();
}

BrowserModuleLoad load()
{
    BrowserModuleLoad result;
    QString path;
    // The first file that exists is final. If it then fails to load, the later candidates are not
    // tried.
    for (const QString &c : browserModuleCandidates())
        if (QFileInfo::exists(c)) {
            path = c;
            break;
        }
    if (path.isEmpty()) {
        result.problem = QStringLiteral("ブラウザの部品が見つかりません（%1）。プログラムを入れ直してください。")
                             .arg(QDir::toNativeSeparators(browserModuleCandidates().join(QStringLiteral("、"))));
        return result;
    }
    if (!helperProcessExists()) {
        result.problem = QStringLiteral("ブラウザを起動できません: QtWebEngineProcess が見つかりません。"
                                        "Qt WebEngine を入れ直してください。");
        return result;
    }
    // The engine's sandbox cannot run as root, and without it switched off
    // the engine ends the whole process at its first page.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return loadBrowserModuleFile(path);
}

} // namespace

BrowserModuleLoad loadBrowserModuleFile(const QString &path)
{
    BrowserModuleLoad result;
    // Never unloaded: the engine keeps threads and objects to the end.
    auto *loader = new QPluginLoader(path, qApp);
    // instance() loads the library and returns null on failure. The cast also gives null for a
    // null object or for a plugin with another interface, so the one test below covers both cases
    // and details tells them apart.
    QObject *instance = loader->instance();
    result.module = qobject_cast<BrowserModule *>(instance);
    if (!result.module) {
        result.problem = QStringLiteral("ブラウザの部品（%1）を読み込めません。ファイルが壊れているか、"
                                        "このプログラムとは別の版のものです。プログラムを入れ直してください。")
                             .arg(QDir::toNativeSeparators(path));
        result.details = instance ? QStringLiteral("%1: a Qt plugin, but not hanko's browser module").arg(path)
                                  : loader->errorString();
    }
    return result;
}

const BrowserModuleLoad &loadBrowserModule()
{
    // A failure is kept as well as a success, so a module put in place later is found only after
    // the program restarts.
    static const BrowserModuleLoad once = load();
    return once;
}

} // namespace hanko::ui
