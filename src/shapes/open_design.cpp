#include "shapes/open_design.h"

#include "document/design_file.h"

namespace hanko {

OpenedDesign openDesignFile(SealDocument &doc, DesignHistory &history, const QString &path,
                            const std::function<void()> &beforeChange)
{
    const DesignImage read = readDesignImage(path);
    if (read.status == DesignImage::Status::Unreadable)
        return {};
    // A file whose header already says it is no design is refused like one that
    // decodes to a wrong size, without being decoded.
    SealDocument scratch;
    if (read.status == DesignImage::Status::NotADesign || !file_read(scratch, read.image))
        return {OpenedDesign::Status::NotADesign};
    if (beforeChange)
        beforeChange();
    const SealDesign before = doc.design;
    const int index = *file_read(doc, read.image);
    history.recordNewDesign(QStringLiteral("ファイルを開く"), before, index);
    return {OpenedDesign::Status::Opened, index};
}

} // namespace hanko
