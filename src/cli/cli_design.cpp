#include "cli/cli_design.h"


#include "cli/cli.h"
#include "document/design_file.h"
#include "base/native_name.h"

namespace hanko::cli {

bool readDesignFile(const char *command, const QString &path, SealDocument &doc)
{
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
    if (!file_read(doc, read.image)) {
        err() << "hanko " << command << ": " << displayFileName(path) << ": " << notOurFileMessage() << '\n';
        return false;
    }
    return true;
}

std::optional<int> readDesignToFile(const char *command, const char *usage, const QStringList &args,
                                    DesignToFile &into)
{
    auto usageError = [&](const QString &message) {
        err() << "hanko " << command << ": " << message << '\n' << usage;
        return 2;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            out() << usage;
            return 0;
        }
        if (arg == QStringLiteral("-o")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("-o needs a file name"));
            into.output = args[++i];
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return usageError(QStringLiteral("unknown option ") + arg);
        } else if (into.design.isEmpty()) {
            into.design = arg;
        } else {
            return usageError(QStringLiteral("one design file only"));
        }
    }
    if (into.design.isEmpty())
        return usageError(QStringLiteral("no design file"));
    if (into.output.isEmpty())
        return usageError(QStringLiteral("no output file (-o)"));
    if (!readDesignFile(command, into.design, into.doc))
        return 1;
    return std::nullopt;
}

} // namespace hanko::cli
