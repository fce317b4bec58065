#pragma once
#include <QString>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <memory>
#include <vector>

#include "document/seal_document.h"
#include "shapes/design_history.h"
#include "shapes/editor_session.h"
#include "shapes/frames.h"
#include "shapes/pointer_tools.h"

namespace hanko {

// One operation of a batch edit ("move:5,0", "select-all", "size:角24").
struct EditOperation {
    enum class Kind {
        Fill, Round, Square, SelectRect, SelectPoint, SelectAll, Move, Grow, Bend, Thick, Stretch,
        Duplicate, Mirror, Delete, Ok, Size, Style,
        Pen, Erase, Line, SelectPolygon, Reselect, Invert, Undo, Redo, Paste, Copy, Open
    };
    Kind kind = Kind::Style;
    QString text;     // as given, for messages
    int n[4] = {0, 0, 0, 0};
    QString word;     // size item, picture or design file
    BendSide side = BendSide::None; // bend
    bool on = false;  // stretch; line: Shift held
    QList<QPoint> points; // pen, erase, select-poly
    int width = 2;        // pen, erase
};

// Parses every operation before anything is applied. Throws HankoError naming
// the first malformed one.
std::vector<EditOperation> parseEditOperations(const QStringList &texts);

// Applies operations to a document through the editor's session, as the
// editor's tools and commands would: the same floating selection, transform
// state and history.
class EditSession {
public:
    // offered: the style button's offer for the loaded design.
    EditSession(SealDocument &doc, FrameStyle offered);
    ~EditSession();

    // Throws HankoError naming the operation when it cannot apply.
    void apply(const EditOperation &op);
    // Throws HankoError when a selection still floats: its ink is not in the bitmap.
    void finish() const;

    bool floating() const { return session_.floating(); }
    bool stretching() const { return session_.ctrlLock(); }
    FrameStyle offeredStyle() const { return session_.offeredStyle(); }
    // Notes for the user (the size change message).
    const QStringList &notes() const { return notes_; }

private:
    void stroke(const EditOperation &op, bool erase);
    void polygon(const EditOperation &op);
    void line(const EditOperation &op);

    SealDocument &doc_;
    DesignHistory history_;
    EditorSession session_;
    QStringList notes_;
};

} // namespace hanko
