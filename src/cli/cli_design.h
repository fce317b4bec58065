#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "document/seal_document.h"

namespace hanko::cli {

// Reads a design file into doc as the editor's open command does. On failure
// prints "hanko CMD: reason" to stderr and returns false.
bool readDesignFile(const char *command, const QString &path, SealDocument &doc);

// The arguments "DESIGN -o OUT" of a command that makes one file from one
// design, and the design read from it.
struct DesignToFile {
    QString design, output;
    SealDocument doc;
};

// Parses "DESIGN -o OUT" (and --help) and reads the design. Returns the exit
// status when the command must end here (0 after --help, 2 for a malformed
// command with the usage printed, 1 when the design cannot be read), else
// nullopt with `into` filled.
std::optional<int> readDesignToFile(const char *command, const char *usage, const QStringList &args,
                                    DesignToFile &into);

} // namespace hanko::cli
