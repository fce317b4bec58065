/*
 * Prints the seal impression on a printer prepared by a replaceable dialog hook. The design is
 * rendered afresh just before painting, and a HankoError on the way becomes a message and a false
 * result, the same result as a cancelled dialog.
 */
#include "ui_common/print_design.h"

#include <QPrintDialog>
#include <QPrinter>

#include "base/hanko_error.h"
#include "sources/impression_print.h"
#include "ui_common/busy_input.h"
#include "ui_common/dialogs.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {
bool showPrintDialog(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("印刷"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

PrintDialog::Fn &PrintDialog::choose()
{
    static Fn fn = showPrintDialog;
    return fn;
}

void PrintDialog::restoreDefault() { choose() = showPrintDialog; }

bool printDesign(QWidget *parent, Workspace &workspace)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("印影"));
    printer.setFullPage(true);
    printer.setResolution(kPrintDpi);
    if (!PrintDialog::choose()(parent, printer))
        return false;
    // The dialog may have changed the printer; the placement is in 600 dpi dots.
    printer.setFullPage(true);
    printer.setResolution(kPrintDpi);
    try {
        BusyInput busy;
        // impressionShown() returns the image last rendered, so without this call an outdated one
        // could be printed.
        workspace.renderImpression();
        paintImpressionPage(printer, workspace.impressionShown());
    } catch (const HankoError &e) {
        // Unwinding has already destroyed busy here, so the message box opens after it has ended.
        fail(parent, e.message());
        return false;
    }
    return true;
}

} // namespace hanko::ui
