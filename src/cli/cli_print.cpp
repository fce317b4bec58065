#include <QFile>
#include <QPageSize>
#include <QPdfWriter>

#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "document/hanko_error.h"
#include "nc/preview.h"
#include "sources/impression_print.h"

namespace hanko::cli {

namespace {
const char *const kUsage = "usage: hanko print DESIGN.png -o PROOF.pdf\n"
                           "Writes the page that the printer gets: the seal impression at its true size,\n"
                           "20 mm from the top-left corner of an A4 page, at 600 dpi.\n";

int usageError(const QString &message)
{
    err() << "hanko print: " << message << '\n' << kUsage;
    return 2;
}
} // namespace

int runPrint(const QStringList &args)
{
    QString design, output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            out() << kUsage;
            return 0;
        }
        if (arg == QStringLiteral("-o")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("-o needs a file name"));
            output = args[++i];
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return usageError(QStringLiteral("unknown option ") + arg);
        } else if (design.isEmpty()) {
            design = arg;
        } else {
            return usageError(QStringLiteral("one design file only"));
        }
    }
    if (design.isEmpty())
        return usageError(QStringLiteral("no design file"));
    if (output.isEmpty())
        return usageError(QStringLiteral("no output file (-o)"));
    SealDocument doc;
    if (!readDesignFile("print", design, doc))
        return 1;
    preview(doc, false);
    // Written beside the target and renamed, so a failed run leaves no half PDF.
    const QString partial = output + QStringLiteral(".part");
    try {
        {
            QPdfWriter pdf(partial);
            pdf.setResolution(kPrintDpi);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("hanko"));
            paintImpressionPage(pdf, doc.bmp5);
        }
        QFile::remove(output);
        if (!QFile::rename(partial, output))
            throw HankoError(QStringLiteral("ファイルを書き込めません: %1").arg(output));
    } catch (const HankoError &e) {
        QFile::remove(partial);
        err() << "hanko print: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
