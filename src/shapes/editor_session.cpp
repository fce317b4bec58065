/*
 * Keeps the floating selection, its transform and the history in step while commands and pointer
 * tools change a design. Lifting a selection leads to enterTransform, which resets the transform
 * amounts; later commands add to those amounts and redraw from the totals. Committing or deleting
 * settles the ink, leaves transform mode and records the whole session as one history step. The
 * pointer tools reach the same path through the ToolHost callbacks, and signals tell listeners
 * what changed.
 */
#include "shapes/editor_session.h"

#include "shapes/clipboard_format.h"
#include "document/material_size.h"
#include "shapes/decompose_duplicate.h"
#include "shapes/raster_common.h"

namespace hanko {

// tools_ receives this object as its host before the members declared after it are initialised, so
// its constructor must not call back into the host.
EditorSession::EditorSession(SealDocument &doc, DesignHistory &history, QObject *parent)
    : QObject(parent), doc_(doc), history_(history), tools_(doc, *this)
{
}

EditorSession::~EditorSession() = default;

void EditorSession::chooseTool(ToolKind tool)
{
    // Committing picks the pen through this same method on its way out. The requested tool is set
    // after that, so it wins, and the pen never enters this branch again.
    if ((tool == ToolKind::RectangleSelect || tool == ToolKind::PolygonSelect) && floating_)
        commitSelection();
    tools_.setTool(tool);
    emit toolSelected(tool);
}

void EditorSession::setPenWidthIndex(int index) { tools_.penWidthIndex = index; }

void EditorSession::setMoveAmountIndex(int index) { moveAmountIndex_ = index; }

void EditorSession::setCtrlLock(bool on)
{
    // The tools get the value even when it is unchanged here. The signal is sent only on a real
    // change, so a control that answers it by calling back does not loop.
    tools_.ctrlLock = on;
    if (ctrlLock_ == on)
        return;
    ctrlLock_ = on;
    emit ctrlLockChanged(on);
}

// The tools only tell Move from the rest; choice_ keeps the exact choice for pressArrow. The bend
// side is left alone unless a bend is chosen.
void EditorSession::chooseTransform(TransformChoice choice, BendSide side)
{
    choice_ = choice;
    if (choice == TransformChoice::Bend)
        doc_.transform.bendSide = side;
    tools_.setTool(choice == TransformChoice::Move ? ToolKind::Move : ToolKind::OtherTransform);
    emit transformChoiceChanged(choice);
}

void EditorSession::chooseMove(bool expand)
{
    chooseTransform(TransformChoice::Move);
    setCtrlLock(expand);
}

void EditorSession::chooseGrow()
{
    chooseTransform(TransformChoice::Grow);
    setCtrlLock(false);
}

void EditorSession::chooseThicken()
{
    chooseTransform(TransformChoice::Thicken);
    setCtrlLock(false);
}

// Runs after the selection has been put into the document. The reset keeps the amounts of an
// earlier session from acting on the new ink.
void EditorSession::enterTransform()
{
    // henkei_syokika
    doc_.transform.resetForLift();
    // Set before any signal goes out, so listeners already see the new state.
    floating_ = true;
    chooseTransform(TransformChoice::Move);
    tools_.dropAnchors();
    setCtrlLock(false);
    emit transformModeChanged(true);
}

// Touches no ink: the caller must have merged, deleted or cancelled the selection first. The flag
// falls first, so a commit requested by a listener returns at once.
void EditorSession::leaveTransform()
{
    floating_ = false;
    chooseTool(ToolKind::Pen);
    setCtrlLock(false);
    emit transformModeChanged(false);
    emit repaintNeeded();
}

void EditorSession::render()
{
    renderSelection(doc_, ctrlLock_);
    emit repaintNeeded();
}

void EditorSession::recordEdit()
{
    history_.recordEdit(QStringLiteral("編集"));
    emit edited();
}

void EditorSession::pressArrow(Arrow arrow, bool stretchHeld)
{
    if (!floating_)
        return;
    arrowPress(doc_, choice_, arrow, moveAmountIndex_ + 1, ctrlLock_ || stretchHeld);
    emit repaintNeeded();
}

void EditorSession::commitSelection()
{
    if (!floating_)
        return;
    // The qualifier is needed because the member of the same name hides the free function. The
    // merge comes first, so that the recorded step contains the selection's ink.
    hanko::commitSelection(doc_);
    leaveTransform();
    // The whole session, from the lift to here, is one step.
    recordEdit();
}

void EditorSession::deleteSelection()
{
    if (!floating_)
        return;
    hanko::deleteSelection(doc_);
    leaveTransform();
    recordEdit();
}

void EditorSession::duplicateSelection(bool mirror)
{
    if (!floating_)
        return;
    duplicateFloating(doc_, mirror);
    emit repaintNeeded();
}

// The old selection is committed as its own step before the new one takes its place; the same
// holds for reselect and paste.
void EditorSession::selectAll()
{
    commitSelection();
    hanko::selectAll(doc_);
    enterTransform();
    emit repaintNeeded();
}

void EditorSession::reselect()
{
    commitSelection();
    hanko::reselect(doc_);
    enterTransform();
    emit repaintNeeded();
}

void EditorSession::invertSelection()
{
    // With nothing floating, inverting lifts the whole design.
    if (!floating_)
        enterTransform();
    hanko::invertSelection(doc_);
    emit repaintNeeded();
}

void EditorSession::paste(const QImage &picture)
{
    commitSelection();
    pasteIntoSelection(doc_, picture);
    enterTransform();
    emit repaintNeeded();
}

// Nothing is lifted, so the change is recorded as a step at once; corner does the same.
void EditorSession::fill(int x, int y)
{
    fillRelease(doc_, x, y);
    recordEdit();
}

void EditorSession::corner(CornerShape shape, int x1, int y1, int x2, int y2)
{
    cornerRelease(doc_, shape, x1, y1, x2, y2);
    recordEdit();
}

// Unlike selectAll, this does not commit first. The caller must see that nothing floats, as
// EditSession::apply does; selectPoint relies on the same.
void EditorSession::selectRectangle(int x1, int y1, int x2, int y2)
{
    rectangleSelection(doc_, x1, y1, x2, y2);
    enterTransform();
}

bool EditorSession::selectPoint(int x, int y)
{
    if (!pointSelection(doc_, x, y))
        return false;
    enterTransform();
    return true;
}

// Amounts add up over calls: 5 and then 3 move the selection 8 from where it was lifted. growBy,
// bendBy and thickenBy accumulate in the same way.
void EditorSession::moveBy(int dx, int dy)
{
    doc_.transform.offsetX += dx;
    doc_.transform.offsetY += dy;
    render();
}

void EditorSession::growBy(int dx, int dy)
{
    doc_.transform.zoomX += dx;
    doc_.transform.zoomY += dy;
    render();
}

void EditorSession::bendBy(BendSide side, int dx, int dy)
{
    doc_.transform.bendSide = side;
    // The centre takes both amounts and a side only one: Top with 4 and 7 adds 4 to bendX and
    // ignores the 7.
    const bool centre = side == BendSide::Center;
    if (centre || side == BendSide::Top || side == BendSide::Bottom)
        doc_.transform.bendX += dx;
    if (centre || side == BendSide::Left || side == BendSide::Right)
        doc_.transform.bendY += dy;
    render();
}

void EditorSession::thickenBy(int dx, int dy)
{
    doc_.transform.thickenX += dx;
    doc_.transform.thickenY += dy;
    render();
}

void EditorSession::undo()
{
    // Remembered up front because it decides both what the history does and whether transform mode
    // must be left. Nothing new is recorded here.
    const bool cancel = floating_;
    history_.undo(cancel);
    if (cancel)
        leaveTransform();
}

void EditorSession::redo()
{
    if (!floating_)
        history_.redo();
}

void EditorSession::setOfferedStyle(FrameStyle offered)
{
    offered_ = offered;
    emit offeredStyleChanged(offered);
}

void EditorSession::toggleFrameStyle()
{
    commitSelection();
    // Copied after the commit, so the selection's ink belongs to the previous step and this one
    // holds only the frame change.
    const SealDesign before = doc_.design;
    setOfferedStyle(hanko::toggleFrameStyle(doc_.design, offered_));
    recordNewDesign(QStringLiteral("白文/朱文"), before, history_.materialIndex());
}

std::optional<QString> EditorSession::applyMaterialSize(const QString &item)
{
    commitSelection();
    const SealDesign before = doc_.design;
    const auto message = hanko::applyMaterialSize(doc_, item);
    // The history identifies a size by its position in materialItems.
    recordNewDesign(QStringLiteral("印材サイズ"), before, int(materialItems().indexOf(item)));
    // The style button follows the frame of the new design.
    setOfferedStyle(offeredFrameStyle(doc_.design));
    return message;
}

void EditorSession::recordNewDesign(const QString &name, const SealDesign &before, int materialIndex)
{
    history_.recordNewDesign(name, before, materialIndex);
    emit edited();
}

// The commit is passed as a callback so that openDesignFile decides when it runs.
OpenedDesign EditorSession::open(const QString &path)
{
    // A floating selection becomes its own step first, but only for a file that opens.
    const OpenedDesign opened = openDesignFile(doc_, history_, path, [this] { commitSelection(); });
    // The anchors and the offered style belong to the previous design, so both are renewed. On a
    // failure no signal is sent from here and the status goes back to the caller.
    if (opened.status == OpenedDesign::Status::Opened) {
        tools_.dropAnchors();
        setOfferedStyle(offeredFrameStyle(doc_.design));
        emit edited();
    }
    return opened;
}

QImage EditorSession::committedDesign() const
{
    if (!floating_)
        return doc_.design.bitmap;
    // The explicit copy keeps the document's bitmap untouched while the floating ink, which is not
    // in it yet, is painted on top.
    QImage design = doc_.design.bitmap.copy();
    const int w = raster::width(doc_.design), h = raster::height(doc_.design);
    // Only cells marked 1 in the moved mask are painted; all others keep the bitmap's pixel.
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(design, y);
        for (int x = 0; x < w; ++x)
            if (doc_.selection.moved.at(x, y) == 1)
                row[x] = raster::inkColour(doc_.design, x, y);
    }
    return design;
}

} // namespace hanko
