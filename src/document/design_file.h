#pragma once
#include <QImage>
#include <QString>
#include <optional>

#include "base/data_folder.h"
#include "document/seal_document.h"

namespace hanko {

inline QString notOurFileMessage() { return QStringLiteral("当アプリのファイルではありません"); }

// Decodes a design file. An image whose header gives a size that no design
// file has is not decoded at all (a few-KB file may claim 30000 x 30000):
// then NotADesign. Unreadable covers missing, truncated and non-image files.
struct DesignImage {
    enum class Status { Read, Unreadable, NotADesign };
    Status status = Status::Unreadable;
    QImage image;
};
DesignImage readDesignImage(const QString &path);

// Decodes any image file up to kMaxPicturePixels; a null image when it
// cannot be read or is larger.
QImage loadImageFile(const QString &path);

// Writes an image through a temporary file and a rename, so a crash never
// leaves half a file. PNG unless the name ends in ".bmp". Throws HankoError.
void writeImageAtomically(const QImage &image, const QString &path);

// Takes a design file's image into the document. Returns the size item index
// it selects, or nullopt when the image is refused (then only the overlay is
// cleared and the bitmap re-rendered; the design stays as it was).
std::optional<int> file_read(SealDocument &doc, const QImage &image);

// The save dialog's extension rule: ".png" appended unless the name ends in
// ".png" or ".bmp" (case-sensitive).
QString withDesignExtension(const QString &name);

} // namespace hanko
