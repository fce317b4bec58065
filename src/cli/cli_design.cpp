/*
 * Takes a command from its arguments to a loaded design. readDesignToFile checks the command line,
 * then hands the path to readDesignFile, which fills the caller's document and prints the reason
 * when it cannot.
 */
#include "cli/cli_design.h"

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "base/native_name.h"
#include "document/design_file.h"

namespace hanko::cli {

bool readDesignFile(const char *command, const QString &path, SealDocument &doc)
{
    // Tested before decoding, so that a path that is no regular file gets its own reason and not
    // the message for an undecodable picture.
    const InputFileCheck check = checkInputFile(path);
    if (!check.regular) {
        err() << "hanko " << command << ": " << check.problem << ": " << displayFileName(path) << '\n';
        return false;
    }
    const DesignImage read = readDesignImage(path);
    if (read.status == DesignImage::Status::Unreadable) {
        err() << "hanko " << command << ": 画像として読み込めません: " << displayFileName(path) << '\n';
        return false;
    }
    // A picture can decode well and still be no design, hence a second test with its own message.
    if (!file_read(doc, read.image)) {
        err() << "hanko " << command << ": " << displayFileName(path) << ": " << notOurFileMessage() << '\n';
        return false;
    }
    return true;
}

std::optional<int> readDesignToFile(const char *command, const char *usage, const QStringList &args,
                                    DesignToFile &into)
{
    ArgumentParser parser;
    parser.operand(&into.design, QStringLiteral("one design file only"))
        .value({QStringLiteral("-o")}, &into.output)
        .needs(QStringLiteral("a file name"));
    const QString text = QString::fromUtf8(usage);
    // The status may be 0, after --help, so the test is for a value being present and not for a
    // nonzero one.
    if (const auto status = readArguments(parser, args, command, text))
        return status;
    if (into.design.isEmpty())
        return usageError(command, text, QStringLiteral("no design file"));
    if (into.output.isEmpty())
        return usageError(command, text, QStringLiteral("no output file (-o)"));
    if (!readDesignFile(command, into.design, into.doc))
        return 1;
    return std::nullopt;
}

} // namespace hanko::cli
