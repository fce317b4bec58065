#include "cli/cli_design.h"

#include <QFileInfo>

#include "cli/cli.h"
#include "sources/design_file.h"

namespace hanko::cli {

bool readDesignFile(const char *command, const QString &path, SealDocument &doc)
{
    if (!QFileInfo(path).isFile()) {
        err() << "hanko " << command << ": no such file: " << path << '\n';
        return false;
    }
    const DesignImage read = readDesignImage(path);
    if (read.status == DesignImage::Status::Unreadable) {
        err() << "hanko " << command << ": cannot read the image " << path << '\n';
        return false;
    }
    if (!file_read(doc, read.image)) {
        err() << "hanko " << command << ": " << path << ": " << notOurFileMessage() << '\n';
        return false;
    }
    return true;
}

} // namespace hanko::cli
