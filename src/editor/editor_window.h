#pragma once
#include <QMainWindow>

#include "document/seal_document.h"
#include "editor/zoom.h"
#include "shapes/frames.h"
#include "sources/name_request.h"

class QAction;
class QBoxLayout;
class QComboBox;
class QMenu;
class QPushButton;
class QRadioButton;

namespace hanko {
class Workspace;
}

namespace hanko::ui {

class CanvasWidget;
class NamePanel;
class Navigator;
class NcSettingsPanel;

// The editor ("Tesavo"): shows the workspace's design on the canvas and runs
// the commands that change it.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    EditorWindow(Workspace &workspace, Navigator &navigator);

    CanvasWidget *canvas() const { return PaintBox1; }
    ZoomList &zoom() { return zoom_; }

    // Fits the whole design into the window, centred (on every activation).
    void showWholeDesign();
    void selectZoom(int index);
    void zoomIn();  // "拡大"
    void zoomOut(); // "縮小"
    // A pinch step: the finger distance, and whether the pinch begins.
    void pinchZoom(int distance, bool begin);

    void openDesign(); // "開く"
    void saveDesign(); // "保存"
    // Applies the size chosen in the size list (rescales, rebuilds the frame).
    void applyMaterialSize();
    // "白文/朱文": removes the frame, or rebuilds it.
    void toggleFrameStyle();
    void showNamePanel();
    // A new design from the name panel's values; false when it failed.
    bool makeDesignFromName();
    // Takes a name request from the name entry window into the name panel,
    // makes the design and asks the user to rework it.
    void takeNameRequest(const NameRequest &request);
    // "閉じる": leaves the order or preview mode, else back to the guide with
    // a fresh impression.
    void finishEditing();
    void quitWithoutSaving(); // "終了"
    void editDesign();        // "編集": the editor shown and activated
    // henkei_syokika: transform mode's controls in place of the tool bars,
    // with the selection parameters reset.
    void enterTransformMode();

    // Engraving (editor_nc.cpp).
    void showSettingsForMachine(); // "彫刻": the settings, to make a program for the machine
    void showSettingsForSaving();  // "NcCode保存": the settings, to save a program
    // "コード作成" / "コード保存": makes the program from the settings panel.
    void makeProgram();
    void togglePreviewFitted(); // "プレビュー" of the engraving menu: fitted on, off
    void togglePreview();       // "プレビュー" of the view menu
    void saveImpression();      // the impression through the save dialog

    // Ordering (editor_order.cpp).
    void enterOrderMode(); // "彫刻依頼": the impression, the order button and its warning
    void placeOrder();     // "彫刻申込" of the bottom bar: leaves the order mode, builds the page
    void buildOrderPage(); // "彫刻申込" of the menu: the order page, shown in the browser window

    // Controls, by their designer names (tests find them here and by objectName).
    QWidget *Panel1 = nullptr, *Panel10 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr,
            *Panel11 = nullptr;
    CanvasWidget *PaintBox1 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QPushButton *Button73 = nullptr, *Button74 = nullptr, *Button16 = nullptr, *Button38 = nullptr,
                *Button58 = nullptr;
    NamePanel *Panel7 = nullptr;
    NcSettingsPanel *Panel26 = nullptr;
    QAction *MenuItem2 = nullptr, *MenuItem3 = nullptr, *MenuItem6 = nullptr, *MenuItem7 = nullptr,
            *MenuItem9 = nullptr, *MenuItem14 = nullptr, *MenuItem23 = nullptr, *MenuItem32 = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // What the settings panel's button does.
    enum class ProgramPurpose { ForMachine, ToFile };

    void buildControls();
    void buildNcControls(QMenu *fileMenu, QBoxLayout *column);
    void buildOrderControls();
    void fitToWindow();
    void applyZoom();
    void canvasPressed(QPoint pixel);
    void canvasMoved(QPoint pixel, Qt::MouseButtons buttons);
    void canvasReleased();
    void selectPen();
    void showDrawingTools(); // tool bars back, name panel away, pen, canvas fitted
    void showOfferedStyle(FrameStyle offered);
    void showSettings(ProgramPurpose purpose);

    Workspace &workspace_;
    Navigator &navigator_;
    SealDocument &doc_;
    ZoomList zoom_;
    int paintBoxWidth_ = 0;
    double nativePinch_ = 0;
    // The scroll tool's anchor: the pixel pressed, -1 when no drag runs.
    QPoint scrollAnchor_{-1, -1};
    FrameStyle offeredStyle_ = FrameStyle::Red;
    ProgramPurpose programPurpose_ = ProgramPurpose::ForMachine;
    bool nameRequestRunning_ = false;
};

} // namespace hanko::ui
