#pragma once
#include <QString>
#include <functional>

#include "document/seal_document.h"
#include "shapes/design_history.h"

namespace hanko {

// A design file opened into the document.
struct OpenedDesign {
    enum class Status { Opened, Unreadable, NotADesign };
    Status status = Status::Unreadable;
    int materialIndex = -1; // the size item the file's design is made for, when opened
};

// Opens a design file as one step of the history ("ファイルを開く"), to the size
// item of the file. A file that cannot be read, or is no design of this program,
// changes nothing: it is tried on a scratch document first. beforeChange runs
// once the file is known to open, before the document changes.
OpenedDesign openDesignFile(SealDocument &doc, DesignHistory &history, const QString &path,
                            const std::function<void()> &beforeChange);

} // namespace hanko
