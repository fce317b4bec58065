// Linked into the test programs that start the embedded browser.
#include <QCoreApplication>

// The browser module starts the web engine late, after the test main made
// the application: the attribute the engine wants must be set before that.
static const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Chromium inside Qt WebEngine deletes some of its own objects through a
// pointer of another size, which AddressSanitizer would stop the program
// for; every other check stays on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
