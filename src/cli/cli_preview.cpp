#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "document/hanko_error.h"
#include "nc/preview.h"
#include "sources/design_file.h"

namespace hanko::cli {

namespace {
const char *const kUsage = "usage: hanko preview DESIGN.png -o IMPRESSION.png\n"
                           "Writes the seal impression of a design file without its margin (PNG, or BMP for .bmp).\n";

int usageError(const QString &message)
{
    err() << "hanko preview: " << message << '\n' << kUsage;
    return 2;
}
} // namespace

int runPreview(const QStringList &args)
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
    if (!readDesignFile("preview", design, doc))
        return 1;
    preview(doc, false);
    try {
        writeImageAtomically(impressionImage(doc), output);
    } catch (const HankoError &e) {
        err() << "hanko preview: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
