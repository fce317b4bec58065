/*
 * Saves the seal impression of a design as an image. readDesignToFile() handles the arguments and
 * the design and gives back an exit code if the command is to end there; otherwise the impression
 * is rendered and written, and a HankoError gives exit code 1.
 */
#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "base/hanko_error.h"
#include "nc/preview.h"
#include "document/design_file.h"

namespace hanko::cli {

namespace {
const char *const kPreviewUsage = "usage: hanko preview DESIGN.png -o IMPRESSION.png\n"
                           "Writes the seal impression of a design file without its margin (PNG, or BMP for .bmp).\n";

} // namespace

int runPreview(const QStringList &args)
{
    DesignToFile job;
    if (const auto status = readDesignToFile("preview", kPreviewUsage, args, job))
        return *status;
    SealDocument &doc = job.doc;
    const QString &output = job.output;
    try {
        writeImageAtomically(impressionImage(renderImpression(doc.design)), output);
    } catch (const HankoError &e) {
        err() << "hanko preview: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
