#pragma once
#include <functional>

class QPrinter;
class QWidget;

namespace hanko {
class Workspace;
}

namespace hanko::ui {

// The print dialog, behind a hook so that tests answer it (the default shows
// the real dialog). True when the user chose to print; the printer is set up
// as chosen (a PDF file included).
struct PrintDialog {
    using Fn = std::function<bool(QWidget *parent, QPrinter &printer)>;
    static Fn &choose();
    static void restoreDefault();
};

// "印刷": the seal impression at its true size, 20 mm from the corner of the
// paper, on the printer the user chooses; a message when it fails.
// Returns whether a page was printed.
bool printDesign(QWidget *parent, Workspace &workspace);

} // namespace hanko::ui
