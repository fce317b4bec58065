#pragma once
#include <QString>

namespace hanko::ui {

class BrowserModule;

// The browser module, loaded the first time a page is asked for, or why it
// cannot be: module null and a Japanese message for the user.
struct BrowserModuleLoad {
    BrowserModule *module = nullptr;
    QString problem;
    QString details; // the loader's own words, for whoever repairs it
};

// Looks for the module in $HANKO_BROWSER_MODULE (a file), then in the
// installed place (lib/hanko beside the program's bin folder), then beside
// the program (the build folder), and loads it once a run. Run as root, it
// first turns off the engine's sandbox, which cannot work there.
const BrowserModuleLoad &loadBrowserModule();

// Loads the module file at path (a candidate found); the problem when it is
// no module of this program (damaged, or from another build).
BrowserModuleLoad loadBrowserModuleFile(const QString &path);

// Where the module is looked for, in order.
QStringList browserModuleCandidates();

} // namespace hanko::ui
