/*
 * Writes a PDF page with the seal impression of a design at its true size. The impression is
 * rendered first, painted through a QPdfWriter into a memory buffer, and the finished bytes are
 * then written in one go.
 */
#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>

#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "base/hanko_error.h"
#include "base/output_file.h"
#include "nc/preview.h"
#include "sources/impression_print.h"

namespace hanko::cli {

namespace {
const char *const kPrintUsage = "usage: hanko print DESIGN.png -o PROOF.pdf\n"
                           "Writes the page that the printer gets: the seal impression at its true size,\n"
                           "20 mm from the top-left corner of an A4 page, at 600 dpi.\n";

} // namespace

int runPrint(const QStringList &args)
{
    DesignToFile job;
    if (const auto status = readDesignToFile("print", kPrintUsage, args, job))
        return *status;
    SealDocument &doc = job.doc;
    const QString &output = job.output;
    const QImage impression = renderImpression(doc.design);
    try {
        // Made whole in memory first: the page is small, and the file is then written as every output is.
        QBuffer page;
        page.open(QIODevice::WriteOnly);
        {
            // The inner block destroys the writer before page.data() is read, so the bytes are
            // taken only when it is done with the buffer.
            QPdfWriter pdf(&page);
            // Sets the scale for painting: at the 600 dpi of the usage text, 20 mm are 20 / 25.4 *
            // 600, about 472 dots.
            pdf.setResolution(kPrintDpi);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            // Without margins the painter's origin is the corner of the sheet, so distances count
            // from the paper's edge.
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("hanko"));
            paintImpressionPage(pdf, impression);
        }
        writeOutput(output, page.data());
    } catch (const HankoError &e) {
        err() << "hanko print: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
