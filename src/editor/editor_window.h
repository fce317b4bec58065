#pragma once
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <map>
#include <optional>

#include "editor/editor_commands.h"
#include "document/seal_document.h"
#include "editor/zoom.h"
#include "machine/seal_check.h"
#include "shapes/editor_session.h"
#include "shapes/frames.h"
#include "sources/name_request.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QRadioButton;

namespace hanko {
class DesignHistory;
class SealCheckJob;
class Workspace;
}

namespace hanko::ui {

class CanvasWidget;
class Drawer;
class NamePanel;
class Navigator;
class NcSettingsPanel;
class CutSimulationDialog;
class SealCheckPanel;
class TransformPanel;

// The editor ("Tesavo"): shows the workspace's design on the canvas and runs
// the tools and commands that change it.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    EditorWindow(Workspace &workspace, Navigator &navigator);
    ~EditorWindow() override;

    CanvasWidget *canvas() const { return canvas_; }
    ZoomList &zoom() { return zoom_; }
    EditorSession &session() { return session_; }
    // A menu item or command by its object name ("MenuItem16"), nullptr if none.
    QAction *action(const QString &name) const;
    QAction *action(EditorCommand command) const;
    Drawer *drawer() const { return drawer_; }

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
    // Shows the name panel, or hides it again without making a design.
    void toggleNamePanel();
    void showNamePanel();
    // A new design from the name panel's values; false when it failed.
    bool makeDesignFromName();
    // Takes a name request from the name entry window into the name panel,
    // makes the design and asks the user to rework it.
    void takeNameRequest(const NameRequest &request);
    // "閉じる": leaves the order or preview mode, else back to the guide with
    // a fresh impression.
    void finishEditing();
    // "終了": with changes not yet written to a design file or the autosave,
    // asks whether to save them for the next start first.
    void quit();
    void editDesign();        // "編集": the editor shown and activated

    // Tools and the floating selection.
    void chooseTool(ToolKind tool);
    void setPenWidthIndex(int index);   // "ペンの太さ": width index + 1 pixels
    void setMoveAmountIndex(int index); // "移動量": step index + 1
    bool selectionFloating() const;
    void pressArrow(Arrow arrow); // "↑" "↓" "←" "→"
    void commitSelection();       // "ＯＫ", "選択を解除"
    void selectAll();             // "全てを選択"
    void reselect();              // "再選択"
    void invertSelection();       // "選択を反転"
    void duplicateSelection(bool mirror); // "複製-正像" / "複製-鏡像"
    void deleteSelection();       // "削除"
    void chooseMove(bool expand); // "移動" / "拡張"
    void chooseGrow();            // "拡大・縮小"
    void chooseThicken();         // "線を太く・細く"
    void pasteFromClipboard();    // "ペースト": a picture becomes the floating selection
    void copyToClipboard();       // "コピー": the floating selection as a picture
    void undo();                  // "取消し"
    void redo();                  // "やり直し"
    // Puts a floating selection into the design before the design leaves the
    // editor (save, quit, another selection), as "ＯＫ" would.
    void commitFloatingSelection();

    // Engraving (editor_nc.cpp).
    void showSettingsForMachine(); // "彫刻": the settings, to make a program for the machine
    void showSettingsForSaving();  // "NcCode保存": the settings, to save a program
    // "コード作成" / "コード保存": makes the program from the settings panel.
    void makeProgram();
    void togglePreviewFitted(); // "プレビュー" of the engraving menu: fitted on, off
    void togglePreview();       // "プレビュー" of the view menu
    void saveImpression();      // the impression through the save dialog
    // "切削シミュレーション": the program the settings panel would make, cut
    // with its tool, in the simulation dialog (computed in the background).
    void showCutSimulation();
    // "印影チェック" (editor_check.cpp): the check of the design as the settings
    // panel would engrave it, in the check panel.
    void checkSeal();
    bool sealCheckRunning() const;

    // Ordering (editor_order.cpp).
    void enterOrderMode(); // "彫刻依頼": the impression, the order button and its warning
    void placeOrder();     // "彫刻申込" of the bottom bar: leaves the order mode, builds the page
    void buildOrderPage(); // "彫刻申込" of the menu: the order page, shown in the browser window

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // The menu of that title in the menu bar, made when first asked for.
    QMenu *topMenu(const QString &title);
    void wheelEvent(QWheelEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Controls; each keeps its designer name as its objectName, by which tests find it.
    QWidget *topBar_ = nullptr, *canvasFrame_ = nullptr, *canvasHolder_ = nullptr, *hiddenLists_ = nullptr, *toolRow_ = nullptr,
            *bottomBar_ = nullptr;
    TransformPanel *transformPanel_ = nullptr;
    Drawer *drawer_ = nullptr;
    CanvasWidget *canvas_ = nullptr;
    QComboBox *zoomList_ = nullptr, *materialList_ = nullptr, *penWidthList_ = nullptr, *moveAmountList_ = nullptr;
    QCheckBox *ctrlLockBox_ = nullptr;
    QRadioButton *scrollTool_ = nullptr, *penTool_ = nullptr, *fillTool_ = nullptr,
                 *lineTool_ = nullptr, *polygonSelectTool_ = nullptr, *rectangleSelectTool_ = nullptr,
                 *roundCornerTool_ = nullptr, *squareCornerTool_ = nullptr, *pointSelectTool_ = nullptr;
    QPushButton *zoomOutButton_ = nullptr, *zoomInButton_ = nullptr, *undoButton_ = nullptr, *drawerButton_ = nullptr,
                *closeButton_ = nullptr, *frameStyleButton_ = nullptr, *orderButton_ = nullptr;
    NamePanel *namePanel_ = nullptr;
    NcSettingsPanel *ncSettingsPanel_ = nullptr;
    // Which of the two panels below the tool bar is open; Escape and the return
    // from another window ask these, never the widgets.
    bool namePanelOpen_ = false, settingsPanelOpen_ = false;
    void setNamePanelOpen(bool open);
    void setSettingsPanelOpen(bool open);
    QAction *quitAction_ = nullptr, *openAction_ = nullptr, *saveAction_ = nullptr, *saveProgramAction_ = nullptr,
            *previewFittedAction_ = nullptr, *engraveAction_ = nullptr, *previewAction_ = nullptr;

    // What the settings panel's button does.
    enum class ProgramPurpose { ForMachine, ToFile };

    void buildControls();
    void buildToolBars(QWidget *central);
    void buildMenus();
    void buildNcControls(QMenu *fileMenu);
    void connectTools();
    void buildEngravingMenu();
    void connectCutSimulation();
    // The settings panel's settings for the design with its floating selection put in;
    // nullopt when they cannot make a program (the user was told).
    std::optional<NcSettings> checkedPanelSettings();
    QAction *addAction(QMenu *menu, const char *name, const QString &text, void (EditorWindow::*slot)(),
                       const QKeySequence &shortcut = {});
    QAction *addAction(QMenu *menu, EditorCommand command, const QString &text, void (EditorWindow::*slot)(),
                       const QKeySequence &shortcut = {});
    void buildOrderControls();
    // The cutters of the settings panel, kept for the next start.
    void rememberTools(const NcSettings &settings);
    void buildCheckControls();
    // nullopt when the settings cannot make a program (the user was told).
    std::optional<SealCheckResult> runSealCheck(bool cut);
    // Before a program or an order: asks when the check finds something serious.
    bool confirmSealCheck(bool forOrder);
    // The design and settings of a check.
    struct ShownCheck {
        QImage design;
        NcSettings settings;
    };
    void showSealCheck(const SealCheckResult &result, const ShownCheck &checked);
    void fitToWindow();
    void showWholeIfSideChanged();
    void centreCanvas();
    void applyZoom();
    void placeDrawer();
    void selectPen();
    void showDrawingTools(); // tool bars back, name panel away, pen, canvas fitted
    void showOfferedStyle(FrameStyle offered);
    void showSettings(ProgramPurpose purpose);
    void connectSession();
    void showTransformMode(bool floating);
    void updateTransformMenus(bool transforming);
    void showTool(ToolKind tool);
    void panBy(QPoint anchor, QPoint pixel);
    void recordNewDesign(const QString &name, const SealDesign &before);
    void designRestored();

    Workspace &workspace_;
    Navigator &navigator_;
    SealDocument &doc_;
    DesignHistory &history_;
    EditorSession &session_; // the workspace's
    ZoomList zoom_;
    int shownSide_ = 0; // the design side last shown whole
    QButtonGroup *toolGroup_ = nullptr;
    std::map<QString, QAction *> actions_;
    double nativePinch_ = 0;
    // The size item of the design shown (the list may already show the next choice).
    ProgramPurpose programPurpose_ = ProgramPurpose::ForMachine;
    bool nameRequestRunning_ = false;
    // Drawing, or showing the impression until the order is placed ("彫刻申込").
    enum class Mode { Drawing, Order };
    Mode mode_ = Mode::Drawing;
    void setMode(Mode mode);
    // What the last copy put on the clipboard (the clipboard owns and deletes it).
    QPointer<QMimeData> copied_;
    CutSimulationDialog *simulationDialog_ = nullptr; // made on first use
    SealCheckPanel *sealCheckPanel_ = nullptr;
    class QDockWidget *checkDock_ = nullptr;
    QList<QMenu *> menus_; // the menu bar's, in order; it is built on the first show
    QAction *namePanelAction_ = nullptr; // "字入れ", checked while the name panel shows
    QAction *undoAction_ = nullptr;      // "取消し"
    // Shown only while a selection floats, and hidden then.
    QList<QAction *> transformOnlyActions_, notWhileTransformingActions_;
    bool menuBarBuilt_ = false;
    std::optional<ShownCheck> shownCheck_, checking_; // on show; running
    SealCheckJob *sealCheckJob_ = nullptr;
};

} // namespace hanko::ui
