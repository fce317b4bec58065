#pragma once
#include <QString>

#include "document/seal_document.h"

namespace hanko::cli {

// Reads a design file into doc as the editor's open command does. On failure
// prints "hanko CMD: reason" to stderr and returns false.
bool readDesignFile(const char *command, const QString &path, SealDocument &doc);

} // namespace hanko::cli
