#include <QPageSize>
#include <QPdfWriter>

#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "base/hanko_error.h"
#include "base/output_file.h"
#include "base/native_name.h"
#include "nc/preview.h"
#include "sources/impression_print.h"

namespace hanko::cli {

namespace {
const char *const kUsage = "usage: hanko print DESIGN.png -o PROOF.pdf\n"
                           "Writes the page that the printer gets: the seal impression at its true size,\n"
                           "20 mm from the top-left corner of an A4 page, at 600 dpi.\n";

} // namespace

int runPrint(const QStringList &args)
{
    DesignToFile job;
    if (const auto status = readDesignToFile("print", kUsage, args, job))
        return *status;
    SealDocument &doc = job.doc;
    const QString &output = job.output;
    const QImage impression = renderImpression(doc.design);
    try {
        OutputFile file(output);
        const auto failure = [&] {
            return HankoError(QStringLiteral("ファイルを書き込めません: %1\n%2").arg(displayFileName(output), file.errorString()));
        };
        if (!file.open())
            throw failure();
        {
            QPdfWriter pdf(file.device());
            pdf.setResolution(kPrintDpi);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("hanko"));
            paintImpressionPage(pdf, impression);
        }
        if (!file.commit())
            throw failure();
    } catch (const HankoError &e) {
        err() << "hanko print: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
