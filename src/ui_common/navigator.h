#pragma once
#include <QImage>
#include <QString>

#include "sources/name_request.h"

class QWidget;

namespace hanko::ui {

// Moves the user between windows. Each call shows the target before it hides
// the window it comes from, so some window is always visible. Windows never
// reach each other; what a hand-over carries is a typed value.
class Navigator {
public:
    virtual ~Navigator() = default;

    virtual void showGuide(QWidget *from) = 0;
    // The editor as it was left.
    virtual void showEditor(QWidget *from) = 0;
    // The editor activated with the whole design in view ("3.データを加工・修正する").
    virtual void showEditorForEditing(QWidget *from) = 0;
    // The editor making a new design from a name (the name entry's "OK").
    virtual void showEditorWithName(QWidget *from, const NameRequest &request) = 0;
    // The machine window, its view sized to the program's diameter text.
    virtual void showMachine(QWidget *from, const QString &diameter) = 0;
    virtual void showNameEntry(QWidget *from) = 0;
    // The image import with its open dialog ("2b.画像データから作成する",
    // the editor's "画像から取り込み").
    virtual void showImport(QWidget *from) = 0;
    // The image import placing a picture taken by the camera.
    virtual void showImportWithPicture(QWidget *from, const QImage &picture) = 0;
    virtual void showCamera(QWidget *from) = 0;
    virtual void showMaterial(QWidget *from) = 0;
    virtual void showOrderBrowser(QWidget *from) = 0;
    // The editor in its order mode: the impression, and the order button
    // ("5.データをアップロードし、彫刻を申し込む").
    virtual void showEditorForOrder(QWidget *from) = 0;
    // The browser window on the order page written at pagePath.
    virtual void showOrderPage(QWidget *from, const QString &pagePath) = 0;
    // The browser window on the shop's cart.
    virtual void showCart(QWidget *from) = 0;
    // Ends the program (after the guide's exit clean-up, or at once).
    virtual void quit() = 0;
};

} // namespace hanko::ui
