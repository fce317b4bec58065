/*
 * Turns operation texts into EditOperation values and plays them on a SealDocument through an
 * EditorSession. Parsing is driven by two tables and touches no document, so a malformed text
 * throws before there is anything to apply. apply first checks that the operation fits the current
 * floating state, then calls the matching session command or, for pen, line and polygon, replays
 * the pointer events a hand would produce. Order matters: transform operations need a selection
 * lifted by an earlier one, and finish belongs after the last operation to reject a selection
 * still floating.
 */
#include "shapes/edit_script.h"

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shapes/clipboard_format.h"
#include "shapes/decompose_duplicate.h"
#include "shapes/frames.h"
#include "shapes/selection.h"
#include "shapes/tool_actions.h"
#include "document/design_file.h"

namespace hanko {

namespace {

using Kind = EditOperation::Kind;

// Far beyond any design side; keeps the parameter arithmetic in range.
constexpr int kLimit = 10000;

// An operation with a fixed argument count. parseOne expects numbers plus one for the word, so
// bend takes 2 + 1 = 3 parts, and a count of 0 means the text must have no colon at all.
struct Syntax {
    const char *name;
    Kind kind;
    int numbers;        // count of integers after the optional word
    bool word;          // a leading word argument (bend side, size item, on/off)
    const char *usage;
};

// Names must match exactly, including case. A new entry also needs a case in EditSession::apply
// and a look at needsSelection, whose default makes a new kind one that is refused while a
// selection floats.
const Syntax kSyntax[] = {
    {"fill", Kind::Fill, 2, false, "fill:X,Y"},
    {"round", Kind::Round, 4, false, "round:X1,Y1,X2,Y2"},
    {"square", Kind::Square, 4, false, "square:X1,Y1,X2,Y2"},
    {"select-rect", Kind::SelectRect, 4, false, "select-rect:X1,Y1,X2,Y2"},
    {"select-point", Kind::SelectPoint, 2, false, "select-point:X,Y"},
    {"select-all", Kind::SelectAll, 0, false, "select-all"},
    {"move", Kind::Move, 2, false, "move:DX,DY"},
    {"grow", Kind::Grow, 2, false, "grow:DX,DY"},
    {"bend", Kind::Bend, 2, true, "bend:SIDE,DX,DY"},
    {"thick", Kind::Thick, 2, false, "thick:FX,FY"},
    {"stretch", Kind::Stretch, 0, true, "stretch:on|off"},
    {"dup", Kind::Duplicate, 0, false, "dup"},
    {"mirror", Kind::Mirror, 0, false, "mirror"},
    {"delete", Kind::Delete, 0, false, "delete"},
    {"ok", Kind::Ok, 0, false, "ok"},
    {"size", Kind::Size, 0, true, "size:ITEM"},
    {"style", Kind::Style, 0, false, "style"},
    {"reselect", Kind::Reselect, 0, false, "reselect"},
    {"invert", Kind::Invert, 0, false, "invert"},
    {"undo", Kind::Undo, 0, false, "undo"},
    {"redo", Kind::Redo, 0, false, "redo"},
    {"paste", Kind::Paste, 0, true, "paste:PICTURE.png"},
    {"copy", Kind::Copy, 0, true, "copy:OUT.png"},
    {"open", Kind::Open, 0, true, "open:DESIGN.png"},
};

// Operations that take a list of points "X1,Y1;X2,Y2;...".
struct PointSyntax {
    const char *name;
    Kind kind;
    bool width;    // "W:" first
    int minPoints;
    const char *usage;
};

// One point is enough for a stroke, which then presses, moves and releases on the same cell. An
// outline needs three to enclose anything.
const PointSyntax kPointSyntax[] = {
    {"pen", Kind::Pen, true, 1, "pen:W:X1,Y1;X2,Y2;..."},
    {"erase", Kind::Erase, true, 1, "erase:W:X1,Y1;X2,Y2;..."},
    {"select-poly", Kind::SelectPolygon, false, 3, "select-poly:X1,Y1;X2,Y2;X3,Y3;..."},
};

// Builds the error for a text that cannot be parsed; the caller throws it. Both strings go into
// one arg call, so a "%2" typed inside the operation is not taken for a placeholder.
HankoError malformed(const QString &text, const QString &why)
{
    return HankoError(QStringLiteral("操作「%1」が正しくありません: %2").arg(text, why));
}

// The counterpart of malformed for a well-formed operation that the document, its floating state
// or a file does not allow.
HankoError refused(const EditOperation &op, const QString &why)
{
    return HankoError(QStringLiteral("操作「%1」を実行できません: %2").arg(op.text, why));
}

// The whole part must be an integer: an empty part, "5x" or a value too big for int fails in toInt
// and reports the usage.
int parseNumber(const QString &text, const QString &part, const QString &usage)
{
    bool ok = false;
    const int v = part.toInt(&ok);
    if (!ok)
        throw malformed(text, usage);
    // Both ends are allowed, so 10000 passes and 10001 gets the range message instead of the
    // usage.
    if (v < -kLimit || v > kLimit)
        throw malformed(text, QStringLiteral("数値は %1 から %2 までです").arg(-kLimit).arg(kLimit));
    return v;
}

// split keeps empty parts, so "3," yields "3" and "", and the empty one is rejected by
// parseNumber. "3,4,5" already fails the count.
QPoint parsePoint(const QString &text, const QString &part, const QString &usage)
{
    const QStringList xy = part.split(QLatin1Char(','));
    if (xy.size() != 2)
        throw malformed(text, usage);
    return {parseNumber(text, xy[0], usage), parseNumber(text, xy[1], usage)};
}

// Parses what follows the name. For "pen:3:1,2;5,6" rest is "3:1,2;5,6", which gives width 3 and
// the points (1,2) and (5,6).
EditOperation parsePoints(const QString &text, const PointSyntax &syntax, const QString &rest)
{
    const QString usage = QStringLiteral("%1 の形で指定してください").arg(QLatin1String(syntax.usage));
    EditOperation op;
    op.kind = syntax.kind;
    op.text = text;
    QString list = rest;
    // The width is required where the table asks for it: "pen:1,2" has no second colon and is
    // rejected, and the default in EditOperation is not used as a fallback.
    if (syntax.width) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            throw malformed(text, usage);
        op.width = parseNumber(text, rest.left(colon), usage);
        // stroke turns the width into a zero-based index with width - 1, so 0 must not get
        // through.
        if (op.width < 1 || op.width > 10)
            throw malformed(text, QStringLiteral("線の太さは 1 から 10 までです"));
        list = rest.mid(colon + 1);
    }
    // A trailing semicolon leaves an empty last part, which parsePoint rejects.
    for (const QString &part : list.split(QLatin1Char(';')))
        op.points << parsePoint(text, part, usage);
    if (op.points.size() < syntax.minPoints)
        throw malformed(text, usage);
    return op;
}

// The line operation has its own parser because of the optional suffix, which the fixed counts in
// kSyntax cannot express.
EditOperation parseLine(const QString &text, const QString &rest)
{
    const QString usage = QStringLiteral("line:X1,Y1,X2,Y2[:shift] の形で指定してください");
    EditOperation op;
    op.kind = Kind::Line;
    op.text = text;
    QString numbers = rest;
    // Six is the length of ":shift", so "0,0,9,4:shift" becomes "0,0,9,4" with on set. Any other
    // suffix stays attached to the last number and fails there.
    if (rest.endsWith(QLatin1String(":shift"))) {
        op.on = true;
        numbers.chop(6);
    }
    const QStringList parts = numbers.split(QLatin1Char(','));
    if (parts.size() != 4)
        throw malformed(text, usage);
    for (int k = 0; k < 4; ++k)
        op.n[k] = parseNumber(text, parts[k], usage);
    return op;
}

// Only the first colon separates the name from its arguments, so "open:C:/a.png" keeps "C:/a.png"
// whole. The point operations and line are tried first because they are not in kSyntax.
EditOperation parseOne(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? text : text.left(colon);
    for (const PointSyntax &p : kPointSyntax)
        if (name == QLatin1String(p.name)) {
            if (colon < 0)
                throw malformed(text, QStringLiteral("%1 の形で指定してください").arg(QLatin1String(p.usage)));
            return parsePoints(text, p, text.mid(colon + 1));
        }
    if (name == QLatin1String("line")) {
        if (colon < 0)
            throw malformed(text, QStringLiteral("line:X1,Y1,X2,Y2[:shift] の形で指定してください"));
        return parseLine(text, text.mid(colon + 1));
    }
    const Syntax *syntax = nullptr;
    for (const Syntax &s : kSyntax)
        if (name == QLatin1String(s.name))
            syntax = &s;
    if (!syntax)
        throw malformed(text, QStringLiteral("知らない操作です"));
    const QString usage = QStringLiteral("%1 の形で指定してください").arg(QLatin1String(syntax->usage));
    const int expected = syntax->numbers + (syntax->word ? 1 : 0);
    // Arguments and colon must come together: both "undo:" and "move" are rejected here.
    if ((expected == 0) != (colon < 0))
        throw malformed(text, usage);
    EditOperation op;
    op.kind = syntax->kind;
    op.text = text;
    if (expected == 0)
        return op;
    const QString rest = text.mid(colon + 1);
    // A size item or a file name is taken whole; everything else is a comma list.
    const bool whole = syntax->kind == Kind::Size || syntax->kind == Kind::Paste || syntax->kind == Kind::Copy ||
                       syntax->kind == Kind::Open;
    // Without this a file called "a,b.png" would fall into two parts. The whole kinds all expect
    // exactly one part, so the count check below holds for them.
    const QStringList parts = whole ? QStringList{rest} : rest.split(QLatin1Char(','));
    if (parts.size() != expected)
        throw malformed(text, usage);
    int i = 0;
    // i steps past the word, so the numbers start after it: "top,3,-2" gives the word top, n[0] =
    // 3 and n[1] = -2.
    if (syntax->word)
        op.word = parts[i++];
    for (int k = 0; k < syntax->numbers; ++k)
        op.n[k] = parseNumber(text, parts[i++], usage);
    // Words with a closed set of values are checked now, so that a bad one stops the batch at
    // parsing. File names are left to apply, since an earlier operation may still write the file.
    switch (op.kind) {
    case Kind::Bend:
        if (const auto side = parseBendSide(op.word))
            op.side = *side;
        else
            throw malformed(text, QStringLiteral("湾曲の位置は top, buttom, center, left, right のどれかです"));
        break;
    case Kind::Stretch:
        if (op.word != QLatin1String("on") && op.word != QLatin1String("off"))
            throw malformed(text, usage);
        op.on = op.word == QLatin1String("on");
        break;
    case Kind::Size:
        if (!materialFromItem(op.word))
            throw malformed(text, QStringLiteral("印材サイズは %1 のどれかです")
                                      .arg(materialItems().join(QStringLiteral(", "))));
        break;
    default:
        break;
    }
    return op;
}

// False does not mean that either state will do: apply reads it as "nothing may float", unless
// eitherState exempts the kind. Copy is listed because it writes the picture of the floating
// selection.
bool needsSelection(Kind k)
{
    switch (k) {
    case Kind::Move: case Kind::Grow: case Kind::Bend: case Kind::Thick:
    case Kind::Duplicate: case Kind::Mirror: case Kind::Delete: case Kind::Ok: case Kind::Copy:
        return true;
    default:
        return false;
    }
}

// Operations that make sense with or without a floating selection.
bool eitherState(Kind k)
{
    // Each of these has a defined result in both states. Without a selection, stretch does nothing
    // and invert lifts the design; with one, undo cancels it and redo does nothing.
    return k == Kind::Stretch || k == Kind::Invert || k == Kind::Undo || k == Kind::Redo;
}

} // namespace

// Keeps the order of the texts. One failure throws away the operations already parsed.
std::vector<EditOperation> parseEditOperations(const QStringList &texts)
{
    std::vector<EditOperation> ops;
    ops.reserve(texts.size());
    for (const QString &t : texts)
        ops.push_back(parseOne(t));
    return ops;
}

// session_ keeps working on history_, so history_ must stay declared before it in the class.
EditSession::EditSession(SealDocument &doc, FrameStyle offered)
    : doc_(doc), history_(doc), session_(doc, history_)
{
    session_.setOfferedStyle(offered);
}

EditSession::~EditSession() = default;

// Draws or erases by replaying a drag with the pen tool; the right button is what makes it erase.
void EditSession::stroke(const EditOperation &op, bool erase)
{
    session_.chooseTool(ToolKind::Pen);
    // The session counts pen widths from zero: width 3 is index 2.
    session_.setPenWidthIndex(op.width - 1);
    const Qt::MouseButton button = erase ? Qt::RightButton : Qt::LeftButton;
    // The first button is the one held and the second the one that changed: a press has both, a
    // move only the held one, a release only the changed one.
    session_.press({op.points.first(), button, button, Qt::NoModifier});
    // The first move only takes the anchor, as on the canvas.
    for (const QPoint &p : op.points)
        session_.move({p, button, Qt::NoButton, Qt::NoModifier});
    session_.release({op.points.last(), Qt::NoButton, button, Qt::NoModifier});
}

// Two left clicks, given as releases, set the start and the end. Shift counts only at the end
// click, and the pen is chosen again afterwards.
void EditSession::line(const EditOperation &op)
{
    session_.chooseTool(ToolKind::Pen);
    session_.chooseTool(ToolKind::Line);
    const Qt::KeyboardModifiers mods = op.on ? Qt::ShiftModifier : Qt::NoModifier;
    session_.release({QPoint(op.n[0], op.n[1]), Qt::NoButton, Qt::LeftButton, Qt::NoModifier});
    session_.release({QPoint(op.n[2], op.n[3]), Qt::NoButton, Qt::LeftButton, mods});
    session_.chooseTool(ToolKind::Pen);
}

void EditSession::polygon(const EditOperation &op)
{
    session_.chooseTool(ToolKind::Pen);
    session_.chooseTool(ToolKind::PolygonSelect);
    // Stops one short of the end: with three points, two are left clicks and the third is the
    // closing one.
    for (qsizetype i = 0; i + 1 < op.points.size(); ++i)
        session_.release({op.points[i], Qt::NoButton, Qt::LeftButton, Qt::NoModifier});
    // The last point is the alternate click that closes the outline.
    session_.release({op.points.last(), Qt::NoButton, Qt::RightButton, Qt::NoModifier});
    // release returns nothing, so the floating state is the only sign of success. The tool reports
    // a lift through selectionLifted, which sets it.
    if (!session_.floating())
        throw refused(op, QStringLiteral("選択範囲を閉じられませんでした"));
}

// The state check comes before any change, so a refused operation leaves the document as it was:
// move without a selection and fill with one both stop here.
void EditSession::apply(const EditOperation &op)
{
    const int *n = op.n;
    const bool floating = session_.floating();
    if (!eitherState(op.kind)) {
        if (needsSelection(op.kind) && !floating)
            throw refused(op, QStringLiteral("浮いている選択範囲がありません (先に選択してください)"));
        if (!needsSelection(op.kind) && floating)
            throw refused(op, QStringLiteral("選択範囲が浮いたままです (先に ok か delete で終えてください)"));
    }
    // Read anew for each operation, because size and open can change the bitmap between two of
    // them.
    const int w = doc_.design.bitmap.width(), h = doc_.design.bitmap.height();
    // Cells count from zero: in a bitmap 100 wide, x = 99 is the last one accepted and 100 is
    // refused.
    auto requireCell = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            throw refused(op, QStringLiteral("(%1, %2) は %3×%4 の図案の外です").arg(x).arg(y).arg(w).arg(h));
    };
    switch (op.kind) {
    case Kind::Fill:
        requireCell(n[0], n[1]);
        session_.fill(n[0], n[1]);
        break;
    case Kind::Round:
        session_.corner(CornerShape::Round, n[0], n[1], n[2], n[3]);
        break;
    case Kind::Square:
        session_.corner(CornerShape::Square, n[0], n[1], n[2], n[3]);
        break;
    case Kind::SelectRect:
        // A rectangle reaching over the edge is trimmed, not refused: with a width of 100, X from
        // -5 to 120 becomes 0 to 99. The bitmap must be at least 1×1, as std::clamp needs its
        // lower bound not above its upper.
        session_.selectRectangle(std::clamp(n[0], 0, w - 1), std::clamp(n[1], 0, h - 1),
                                 std::clamp(n[2], 0, w - 1), std::clamp(n[3], 0, h - 1));
        break;
    case Kind::SelectPoint:
        requireCell(n[0], n[1]);
        if (!session_.selectPoint(n[0], n[1]))
            throw refused(op, QStringLiteral("その位置に線がありません"));
        break;
    case Kind::SelectAll:
        session_.selectAll();
        break;
    case Kind::Move:
        session_.moveBy(n[0], n[1]);
        break;
    case Kind::Grow:
        session_.growBy(n[0], n[1]);
        break;
    case Kind::Bend:
        session_.bendBy(op.side, n[0], n[1]);
        break;
    case Kind::Thick:
        session_.thickenBy(n[0], n[1]);
        break;
    case Kind::Stretch:
        // Outside transform mode the box would be unticked again by the next lift.
        if (floating)
            session_.setCtrlLock(op.on);
        break;
    case Kind::Duplicate:
        session_.duplicateSelection(false);
        break;
    case Kind::Mirror:
        session_.duplicateSelection(true);
        break;
    case Kind::Delete:
        session_.deleteSelection();
        break;
    case Kind::Ok:
        session_.commitSelection();
        break;
    case Kind::Size:
        // A message here is information and not a failure, so it is collected for the caller and
        // the batch goes on.
        if (const auto message = session_.applyMaterialSize(op.word))
            notes_ << *message;
        break;
    case Kind::Style:
        session_.toggleFrameStyle();
        break;
    case Kind::Pen:
    case Kind::Erase:
        stroke(op, op.kind == Kind::Erase);
        break;
    case Kind::Line:
        line(op);
        break;
    case Kind::SelectPolygon:
        polygon(op);
        break;
    case Kind::Reselect:
        session_.reselect();
        break;
    case Kind::Invert:
        session_.invertSelection();
        break;
    case Kind::Undo:
        session_.undo();
        break;
    case Kind::Paste: {
        // Loaded and checked before the session is touched, so an unreadable picture changes
        // nothing.
        const QImage picture = loadImageFile(op.word);
        if (picture.isNull())
            throw refused(op, QStringLiteral("画像を読み込めません: %1").arg(op.word));
        session_.paste(picture);
        break;
    }
    case Kind::Copy:
        // The selection stays floating after this, so a later ok or delete is still needed before
        // finish.
        writeImageAtomically(doc_.selection.overlay, op.word);
        break;
    case Kind::Open:
        // The session reports a failed open by status; it is turned into an error here so that the
        // batch stops.
        switch (session_.open(op.word).status) {
        case OpenedDesign::Status::Opened:
            break;
        case OpenedDesign::Status::Unreadable:
            throw refused(op, QStringLiteral("画像を読み込めません: %1").arg(op.word));
        case OpenedDesign::Status::NotADesign:
            throw refused(op, notOurFileMessage());
        }
        break;
    case Kind::Redo:
        session_.redo();
        break;
    }
}

// Only checks. It neither commits nor drops the selection, so a caller should save the design only
// once this has returned.
void EditSession::finish() const
{
    if (session_.floating())
        throw HankoError(QStringLiteral("選択範囲が浮いたままです: 最後に ok か delete を指定してください"));
}

} // namespace hanko
