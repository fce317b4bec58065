#pragma once
#include <QImage>
#include <QString>
#include <optional>

#include "document/seal_document.h"

namespace hanko {

inline QString notOurFileMessage() { return QStringLiteral("当アプリのファイルではありません"); }

// The shared downloads folder: HANKO_DATA_DIR when set, else the user's downloads folder.
QString dataDir();
QString autosavePath(); // dataDir() + "/morivel.png"

// Decodes an image file; a null image when it cannot be read.
QImage loadImageFile(const QString &path);

// Writes an image through a temporary file and a rename, so a crash never
// leaves half a file. PNG unless the name ends in ".bmp". Throws HankoError.
void writeImageAtomically(const QImage &image, const QString &path);

// Takes a design file's image into the document. Returns the size item index
// it selects, or nullopt when the image is refused (then only the overlay is
// cleared and bmp1 re-rendered; the design stays as it was).
std::optional<int> file_read(SealDocument &doc, const QImage &image);

// The save dialog's extension rule: ".png" appended unless the name ends in
// ".png" or ".bmp" (case-sensitive).
QString withDesignExtension(const QString &name);

} // namespace hanko
