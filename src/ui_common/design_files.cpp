/*
 * Connects the file dialogs with the workspace, for opening a design and for saving a picture.
 * Both functions remember the chosen name in the workspace as the next suggestion, and report
 * failures to the user themselves, so callers only need the returned bool.
 */
#include "ui_common/design_files.h"

#include "base/hanko_error.h"
#include "document/design_file.h"
#include "ui_common/dialogs.h"
#include "workspace/workspace.h"

namespace hanko::ui {

bool openDesignWithDialog(QWidget *parent, Workspace &workspace)
{
    if (workspace.lastOpenName.isEmpty())
        workspace.lastOpenName = QStringLiteral("*.png");
    const QString name = Dialogs::openFile()(parent, workspace.lastOpenName);
    if (name.isEmpty())
        return false;
    // Remembered before the file is read, so a file that is refused is still offered next time.
    workspace.lastOpenName = name;
    switch (workspace.openDesign(name)) {
    case Workspace::OpenResult::Opened:
        return true;
    case Workspace::OpenResult::Unreadable:
        fail(parent, QStringLiteral("画像を読み込めません: %1").arg(name));
        return false;
    case Workspace::OpenResult::NotADesign:
        warn(parent, notOurFileMessage());
        return false;
    }
    return false;
}

bool saveImageWithDialog(QWidget *parent, Workspace &workspace, const std::function<QImage()> &picture)
{
    if (workspace.lastSaveName.isEmpty())
        workspace.lastSaveName = QStringLiteral("*.png");
    const QString name = Dialogs::saveFile()(parent, workspace.lastSaveName);
    if (name.isEmpty())
        return false;
    workspace.lastSaveName = withDesignExtension(name);
    // The picture is made only once a name is chosen, and inside the try, so a HankoError from
    // making it is shown just like one from writing it.
    try {
        const QImage image = picture();
        writeImageAtomically(image, workspace.lastSaveName);
        // The impression goes through here too; only the design counts as saved work.
        if (image == workspace.document().design.bitmap)
            workspace.designWritten(image);
    } catch (const HankoError &e) {
        fail(parent, e.message());
        return false;
    }
    return true;
}

} // namespace hanko::ui
