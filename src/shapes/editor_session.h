#pragma once
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>

#include "document/seal_document.h"
#include "shapes/design_history.h"
#include "shapes/frames.h"
#include "shapes/open_design.h"
#include "shapes/pointer_tools.h"
#include "shapes/selection.h"
#include "shapes/tool_actions.h"

namespace hanko {

// The editor without its widgets: the tool choice, the floating selection
// with its transform choices, every command on the design, and the history.
// The editor window and `hanko edit` both drive it, so a command is written
// once; the window maps its controls to these calls and the signals back to
// its controls.
class EditorSession : public QObject, private ToolHost {
    Q_OBJECT
public:
    EditorSession(SealDocument &doc, DesignHistory &history, QObject *parent = nullptr);
    ~EditorSession() override;

    SealDocument &document() { return doc_; }
    DesignHistory &history() { return history_; }
    const PointerTools &tools() const { return tools_; }

    // The tool of the one radio group. A selection tool first commits a
    // selection still floating (a second one would drop its ink).
    ToolKind tool() const { return tools_.tool(); }
    void chooseTool(ToolKind tool);
    // "ペンの太さ": the pen is index + 1 pixels wide.
    int penWidthIndex() const { return tools_.penWidthIndex; }
    void setPenWidthIndex(int index);
    // "移動量": an arrow steps index + 1.
    int moveAmountIndex() const { return moveAmountIndex_; }
    void setMoveAmountIndex(int index);
    // "CtrolキーON": a held Ctrl for the pen, the stretch for the arrows.
    bool ctrlLock() const { return ctrlLock_; }
    void setCtrlLock(bool on);

    // The pointer on the canvas, with the current tool.
    void press(const PointerValue &p) { tools_.press(p); }
    void move(const PointerValue &p) { tools_.move(p); }
    void release(const PointerValue &p) { tools_.release(p); }
    void dropAnchors() { tools_.dropAnchors(); }
    // The current tool's guides (its first click, the outline so far), in design pixels.
    void paintToolOverlay(QPainter &painter) const { tools_.paintOverlay(painter); }

    // The canvas shows the impression instead of the design (a view state:
    // the design does not change).
    bool previewShown() const { return tools_.previewShown; }
    void setPreviewShown(bool on) { tools_.previewShown = on; }

    // The floating selection and transform mode.
    bool floating() const { return floating_; }
    TransformChoice transformChoice() const { return choice_; }
    // A transform choice; a bend choice also sets the side it bends about.
    void chooseTransform(TransformChoice choice, BendSide side = BendSide::None);
    void chooseMove(bool expand); // "移動" / "拡張"
    void chooseGrow();            // "拡大・縮小"
    void chooseThicken();         // "線を太く・細く"
    // "↑" "↓" "←" "→"; stretchHeld: Ctrl or Shift held with the arrow.
    void pressArrow(Arrow arrow, bool stretchHeld = false);
    void commitSelection();   // "ＯＫ", "選択を解除" (nothing without a selection)
    void deleteSelection();   // "削除"
    void duplicateSelection(bool mirror); // "複製-正像" / "複製-鏡像"
    void selectAll();         // "全てを選択"
    void reselect();          // "再選択"
    void invertSelection();   // "選択を反転"
    // "ペースト": a picture becomes the floating selection.
    void paste(const QImage &picture);

    // Commands of the command line that name their cells and amounts.
    void fill(int x, int y);
    void corner(CornerShape shape, int x1, int y1, int x2, int y2);
    void selectRectangle(int x1, int y1, int x2, int y2);
    bool selectPoint(int x, int y); // false when no stroke lies there
    void moveBy(int dx, int dy);
    void growBy(int dx, int dy);
    void bendBy(BendSide side, int dx, int dy); // only what that side's arrows change
    void thickenBy(int dx, int dy);

    // "取消し": the last action undone; while a selection floats, that
    // unfinished session is cancelled and transform mode left.
    void undo();
    // "やり直し" (nothing while a selection floats).
    void redo();

    // The style "白文/朱文" offers next.
    FrameStyle offeredStyle() const { return offered_; }
    void setOfferedStyle(FrameStyle offered);
    // "白文/朱文": removes the frame or rebuilds it; one step of the history.
    void toggleFrameStyle();
    // The material size item: rescales and rebuilds the frame; one step.
    // Returns the note for the user. Throws HankoError (nothing changes then).
    std::optional<QString> applyMaterialSize(const QString &item);
    // A whole design came in (a name design), made for the size item materialIndex:
    // one step from before.
    void recordNewDesign(const QString &name, const SealDesign &before, int materialIndex);
    // "開く": a design file as one step of the history, after a floating
    // selection's own. A file that cannot be read, or is no design of this
    // program, changes nothing, not even a floating selection.
    OpenedDesign open(const QString &path);

    // The design as it would be with a floating selection committed.
    QImage committedDesign() const;

signals:
    void transformModeChanged(bool floating);
    void toolSelected(ToolKind tool);
    void transformChoiceChanged(TransformChoice choice);
    void ctrlLockChanged(bool on);
    void offeredStyleChanged(FrameStyle offered);
    void repaintNeeded();
    // The canvas pans so the design spot at anchor comes under the pixel.
    void panRequested(QPoint anchor, QPoint pixel);
    // An action on the design ended (recorded as one step when it changed something).
    void edited();

private:
    void enterTransform();
    void leaveTransform();
    void render();
    void recordEdit();

    // ToolHost
    void panBy(QPoint anchor, QPoint pixel) override { emit panRequested(anchor, pixel); }
    void repaint() override { emit repaintNeeded(); }
    void toolChanged(ToolKind tool) override { emit toolSelected(tool); }
    void selectionLifted() override { enterTransform(); }
    void designEdited() override { recordEdit(); }

    SealDocument &doc_;
    DesignHistory &history_;
    PointerTools tools_;
    bool floating_ = false;
    bool ctrlLock_ = false;
    TransformChoice choice_ = TransformChoice::Move;
    int moveAmountIndex_ = 0;
    FrameStyle offered_ = FrameStyle::Red;
};

} // namespace hanko
