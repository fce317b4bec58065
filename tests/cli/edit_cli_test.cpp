/*
 * Tests the edit operations at three levels: parsing the text into operations, applying them to an
 * EditSession, and running the edit command on files. The command tests mostly run a list of
 * operations on a saved design, apply the same list to a session in process, and demand equal
 * bitmaps, so the command can't drift from the session. A selection floats until "ok" or "delete"
 * ends it, and an edit that leaves it floating is an error. Exit code 2 means the command line was
 * malformed, 1 that a file or an operation failed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "base/hanko_error.h"
#include "shapes/fixtures.h"
#include "shapes/edit_script.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {

// A round 10.5 mm design with a horizontal bar and a ring below it, saved as a design file.
QString saveBarDesign(SealDocument &doc)
{
    // The caller's document is filled and stays as it was saved, so tests can compare results with
    // it without reading the file again.
    test::makeEmpty(doc, QStringLiteral("10.5"));
    fx::ink(doc, 80, 120, 169, 129);
    // A filled block of columns 110 to 140 and rows 170 to 190, then its inside cleared from 112
    // to 138 and 172 to 188, leaves a ring with walls two cells thick.
    fx::ink(doc, 110, 170, 140, 190);
    fx::ink(doc, 112, 172, 138, 188, 0);
    const QString in = test::dataPath(QStringLiteral("in.png"));
    writeImageAtomically(doc.design.bitmap, in);
    return in;
}

// The checks are EXPECTs because an ASSERT can't be used in a function that returns a value. After
// a bad file the caller still gets a document, and its own comparisons fail too.
SealDocument readDesign(const QString &file)
{
    SealDocument doc;
    const QImage image = loadImageFile(file);
    EXPECT_FALSE(image.isNull()) << file.toStdString();
    EXPECT_TRUE(file_read(doc, image).has_value());
    return doc;
}

// Gives the message of the error, or an empty string if the operations parse. Only HankoError is
// caught; another exception would fail the test.
QString errorOf(const QStringList &ops)
{
    try {
        parseEditOperations(ops);
    } catch (const HankoError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(EditOperations, MalformedOnesAreNamed)
{
    // Besides wrong counts and words, the list has texts of the right form with values that aren't
    // accepted: size 11 is no offered size, and 99999 is too far to move. "bend:bottom" belongs
    // here because the accepted word is "buttom", as used below.
    const char *bad[] = {
        "fill",           "fill:1",         "fill:1,2,3",      "fill:a,b",         "round:1,2,3",
        "select-all:1",   "move:1,x",       "bend:bottom,1,2", "bend:center,1",    "stretch:yes",
        "stretch",        "size:11",        "size:",           "rotate:1,2",       "ok:now",
        "move:99999,0",   "",
    };
    for (const char *text : bad) {
        // A good operation stands first, so the message has to pick out the bad one. For the empty
        // text it must still show the empty brackets 「」.
        const QString message = errorOf({QStringLiteral("select-all"), QString::fromUtf8(text)});
        EXPECT_FALSE(message.isEmpty()) << text;
        EXPECT_TRUE(message.contains(QStringLiteral("「%1」").arg(QString::fromUtf8(text)))) << text;
    }
    const auto ops = parseEditOperations({QStringLiteral("bend:buttom,-3,4"), QStringLiteral("size:角24"),
                                          QStringLiteral("stretch:on"), QStringLiteral("move:-2,+3")});
    // The size must be right before the entries are read, since indexing past the end would be
    // undefined.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].word, QStringLiteral("buttom"));
    EXPECT_EQ(ops[0].n[0], -3);
    EXPECT_EQ(ops[0].n[1], 4);
    EXPECT_EQ(ops[1].word, QStringLiteral("角24"));
    EXPECT_TRUE(ops[2].on);
    EXPECT_EQ(ops[3].n[1], 3);
}

TEST(EditOperations, FollowTheEditorsModes)
{
    SealDocument doc;
    // With a side of 40 the valid coordinates are 0 to 39, so "fill:40,0" below is just one column
    // outside.
    fx::blank(doc, 40);
    fx::ink(doc, 10, 10, 20, 12);
    EditSession session(doc, offeredFrameStyle(doc.design));
    // Parses and applies one operation at a time, so each throw can be tied to a single step. The
    // operations that are refused here must leave the session usable for the next ones.
    auto apply = [&](const char *text) { session.apply(parseEditOperations({QString::fromUtf8(text)})[0]); };
    EXPECT_THROW(apply("move:1,0"), HankoError); // nothing floats yet
    EXPECT_THROW(apply("ok"), HankoError);
    EXPECT_THROW(apply("select-point:30,30"), HankoError); // no stroke there
    EXPECT_THROW(apply("fill:40,0"), HankoError);          // outside the design
    apply("stretch:on");
    // The point lies in the bar inked above, columns 10 to 20 and rows 10 to 12, so there is a
    // stroke to lift.
    apply("select-point:15,11");
    EXPECT_TRUE(session.floating());
    EXPECT_FALSE(session.stretching()); // a new selection unticks the expand box
    EXPECT_THROW(apply("select-all"), HankoError); // would lose the floating ink
    EXPECT_THROW(apply("style"), HankoError);
    EXPECT_THROW(session.finish(), HankoError);
    // The transform is read from the document, which the session changes in place. The 5 is
    // dropped and the 3 is kept.
    apply("bend:left,5,3"); // only the vertical amount applies to "left"
    EXPECT_EQ(doc.transform.bendX, 0);
    EXPECT_EQ(doc.transform.bendY, 3);
    EXPECT_EQ(doc.transform.bendSide, BendSide::Left);
    // The centre takes both amounts, and they add to what is there: X goes from 0 to 2 and Y from
    // 3 to 4.
    apply("bend:center,2,1");
    EXPECT_EQ(doc.transform.bendX, 2);
    EXPECT_EQ(doc.transform.bendY, 4);
    apply("ok");
    EXPECT_FALSE(session.floating());
    // The same call threw while the selection was floating; after "ok" there is nothing left to
    // lose.
    EXPECT_NO_THROW(session.finish());
}

TEST(EditCommand, MovesASelectionAndKeepsFrameAndMaterial)
{
    SealDocument doc;
    const QString in = saveBarDesign(doc);
    const QString out = test::dataPath(QStringLiteral("out.png"));
    QByteArray so, se;
    // The rectangle takes the bar's right end, from column 140 on. It stops at row 150, well above
    // the ring, which starts at row 170.
    const int rc = test::runHanko({QStringLiteral("edit"), in, QStringLiteral("-o"), out,
                                   QStringLiteral("select-rect:140,100,180,150"), QStringLiteral("move:0,30"),
                                   QStringLiteral("ok")},
                                  &so, &se);
    ASSERT_EQ(rc, 0) << se.toStdString();
    SealDocument result = readDesign(out);
    EXPECT_EQ(result.design.frame, doc.design.frame);
    EXPECT_EQ(result.design.material, doc.design.material);
    // Columns 140..169 of the bar moved down 30 rows; the rest stayed.
    for (int x = 75; x < 175; ++x)
        for (int y = 115; y < 165; ++y) {
            // The bar's rows 120 to 129 become 150 to 159. The area checked has a margin round
            // both pieces, so stray ink is caught, but ends at row 164 to stay clear of the ring.
            const bool left = x >= 80 && x < 140 && y >= 120 && y <= 129;
            const bool moved = x >= 140 && x <= 169 && y >= 150 && y <= 159;
            ASSERT_EQ(result.design.strokes.at(x, y), left || moved ? 1 : 0) << x << "," << y;
        }
    // The selection as one arrow press renders it, done in process, gives the same file.
    EditSession session(doc, offeredFrameStyle(doc.design));
    // The session works on the document that was saved, so its frame and material had to be
    // compared before this loop changes it.
    for (const auto &op : parseEditOperations({QStringLiteral("select-rect:140,100,180,150"),
                                               QStringLiteral("move:0,30"), QStringLiteral("ok")}))
        session.apply(op);
    // Whole bitmaps are compared, which also covers the ring and the frame that the loop above
    // leaves out.
    EXPECT_EQ(result.design.bitmap, doc.design.bitmap);
}

TEST(EditCommand, EveryOperationRunsAndMatchesTheInProcessSession)
{
    SealDocument doc;
    const QString in = saveBarDesign(doc);
    const QString out = test::dataPath(QStringLiteral("all.bmp"));
    // The order matters, since each operation needs the state left by the ones before. The first
    // fill hits the ring's hole and the second its wall. The transforms need the selection lifted
    // before them. "delete" has to end its selection, or the next "select-rect" would be refused;
    // that one spans the full side of 250, cells 0 to 249.
    const QStringList ops = {
        QStringLiteral("fill:125,180"),          QStringLiteral("fill:111,171"),
        QStringLiteral("round:150,110,180,140"), QStringLiteral("square:70,110,100,140"),
        QStringLiteral("select-point:120,125"),  QStringLiteral("stretch:on"),
        QStringLiteral("move:3,-4"),             QStringLiteral("grow:2,1"),
        QStringLiteral("bend:center,2,-3"),      QStringLiteral("thick:1,-1"),
        QStringLiteral("dup"),                   QStringLiteral("mirror"),
        QStringLiteral("ok"),                    QStringLiteral("select-all"),
        QStringLiteral("stretch:off"),           QStringLiteral("move:0,1"),
        QStringLiteral("delete"),                QStringLiteral("select-rect:0,0,249,249"),
        QStringLiteral("ok"),                    QStringLiteral("size:角12"),
        QStringLiteral("style"),
    };
    QByteArray so, se;
    ASSERT_EQ(test::runHanko(QStringList{QStringLiteral("edit"), in, QStringLiteral("-o"), out} + ops, &so, &se), 0)
        << se.toStdString();
    // The size change is reported on standard output, while errors go to standard error.
    EXPECT_TRUE(QString::fromUtf8(so).contains(QStringLiteral("画像サイズを250から280に変更しました。")));
    SealDocument result = readDesign(out);
    EXPECT_EQ(result.side(), 280);
    EXPECT_FALSE(result.design.hasFrame()); // the frame built by the size change, toggled off
    // This session starts from the saved file, as the command does, and takes the offered style
    // from the design before any operation.
    SealDocument expected;
    ASSERT_TRUE(file_read(expected, loadImageFile(in)).has_value());
    EditSession session(expected, offeredFrameStyle(expected.design));
    for (const auto &op : parseEditOperations(ops))
        session.apply(op);
    EXPECT_EQ(result.design.bitmap, expected.design.bitmap);
}

TEST(EditCommand, StyleFollowsTheLoadedCaption)
{
    SealDocument doc;
    const QString in = saveBarDesign(doc); // framed: the style button offers white
    const QString once = test::dataPath(QStringLiteral("once.png")), twice = test::dataPath(QStringLiteral("twice.png"));
    // Both runs start from the same framed file: one "style" takes the frame away, two bring it
    // back.
    ASSERT_EQ(test::runHanko({QStringLiteral("edit"), in, QStringLiteral("-o"), once, QStringLiteral("style")}), 0);
    ASSERT_EQ(test::runHanko({QStringLiteral("edit"), in, QStringLiteral("-o"), twice, QStringLiteral("style"),
                              QStringLiteral("style")}),
              0);
    EXPECT_FALSE(readDesign(once).design.hasFrame());
    const SealDocument back = readDesign(twice);
    EXPECT_TRUE(back.design.hasFrame());
    // The frame must come back equal to the old one, not merely be present.
    EXPECT_EQ(back.design.frame, doc.design.frame);
}

TEST(EditCommand, FailuresWriteNothing)
{
    SealDocument doc;
    const QString in = saveBarDesign(doc);
    const QString out = test::dataPath(QStringLiteral("never.png"));
    // The code tells when the failure came: 2 for text that doesn't parse, 1 for an operation
    // refused while running. The last field must appear in the error text, so the user learns
    // which operation to look at.
    struct Case {
        QStringList args;
        int rc;
        QString named;
    };
    const Case cases[] = {
        {{QStringLiteral("select-all"), QStringLiteral("move:1")}, 2, QStringLiteral("move:1")},
        {{QStringLiteral("frobnicate")}, 2, QStringLiteral("frobnicate")},
        {{QStringLiteral("dup")}, 1, QStringLiteral("dup")},                      // nothing floats
        {{QStringLiteral("select-all"), QStringLiteral("move:2,0")}, 1, QStringLiteral("ok")}, // never ended
        {{QStringLiteral("select-point:5,5")}, 1, QStringLiteral("select-point:5,5")},
    };
    // All cases name the same output, which none may create. In the fourth the selection is lifted
    // and moved before the failure, so a partly edited design must not be written either.
    for (const Case &c : cases) {
        QByteArray se;
        const int rc = test::runHanko(QStringList{QStringLiteral("edit"), in, QStringLiteral("-o"), out} + c.args,
                                      nullptr, &se);
        EXPECT_EQ(rc, c.rc) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(se).contains(c.named)) << se.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << c.args.join(' ').toStdString();
    }
    // Not a design file, a missing file, no output named.
    const QString odd = test::dataPath(QStringLiteral("odd.png"));
    // A valid picture that is no design, so the failure comes from its content and not from
    // decoding the image.
    ASSERT_TRUE(QImage(100, 50, QImage::Format_ARGB32).save(odd));
    QByteArray se;
    EXPECT_EQ(test::runHanko({QStringLiteral("edit"), odd, QStringLiteral("-o"), out, QStringLiteral("ok")}, nullptr,
                             &se),
              1);
    EXPECT_TRUE(QString::fromUtf8(se).contains(notOurFileMessage()));
    EXPECT_EQ(test::runHanko({QStringLiteral("edit"), test::dataPath(QStringLiteral("missing.png")), QStringLiteral("-o"), out}),
              1);
    // The command line lacks -o and is malformed, hence 2, where the absent input above gives 1.
    EXPECT_EQ(test::runHanko({QStringLiteral("edit"), in, QStringLiteral("style")}), 2);
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(EditCommand, PointerOperationsRunTheCanvasToolsAndTheHistory)
{
    SealDocument doc;
    const QString in = saveBarDesign(doc);
    const QString out = test::dataPath(QStringLiteral("pointer.png"));
    // Drawing, a selection moved and put down, the same area selected again, and then history. The
    // two selections must each end with "ok" before the next step.
    const QStringList ops = {
        QStringLiteral("pen:3:60,60;120,70;180,60"), QStringLiteral("erase:4:100,120;140,128"),
        QStringLiteral("line:60,190,190,196:shift"), QStringLiteral("select-poly:70,100;150,100;150,150;70,150"),
        QStringLiteral("move:5,5"),                  QStringLiteral("ok"),
        QStringLiteral("reselect"),                  QStringLiteral("invert"),
        QStringLiteral("ok"),                        QStringLiteral("undo"),
        QStringLiteral("undo"),                      QStringLiteral("redo"),
    };
    QByteArray so, se;
    ASSERT_EQ(test::runHanko(QStringList{QStringLiteral("edit"), in, QStringLiteral("-o"), out} + ops, &so, &se), 0)
        << se.toStdString();
    SealDocument expected;
    ASSERT_TRUE(file_read(expected, loadImageFile(in)).has_value());
    EditSession session(expected, offeredFrameStyle(expected.design));
    for (const auto &op : parseEditOperations(ops))
        session.apply(op);
    EXPECT_EQ(readDesign(out).design.bitmap, expected.design.bitmap);

    // The pen operation is the canvas's stroke: the same pointer values through the tools.
    struct NoHost : ToolHost {
        // The tools report to a host, but this test looks only at the document, so the host does
        // nothing.
        void panBy(QPoint, QPoint) override {}
        void repaint() override {}
        void toolChanged(ToolKind) override {}
        void selectionLifted() override {}
        void designEdited() override {}
    } host;
    SealDocument byHand;
    ASSERT_TRUE(file_read(byHand, loadImageFile(in)).has_value());
    PointerTools tools(byHand, host);
    // The operation counts pen widths from 1 and the index from 0, so "pen:3" is index 2.
    tools.penWidthIndex = 2;
    // The second value is the buttons held during the event and the third the button that changed:
    // on release nothing is held any more and the left one changed.
    tools.press({QPoint(60, 60), Qt::LeftButton, Qt::LeftButton, {}});
    // The first move repeats the point of the press, and the release repeats the last one. The
    // bitmaps must match exactly, so this sequence has to stay the same as the one "pen" produces.
    for (QPoint p : {QPoint(60, 60), QPoint(120, 70), QPoint(180, 60)})
        tools.move({p, Qt::LeftButton, Qt::NoButton, {}});
    tools.release({QPoint(180, 60), Qt::NoButton, Qt::LeftButton, {}});
    SealDocument byScript;
    ASSERT_TRUE(file_read(byScript, loadImageFile(in)).has_value());
    EditSession one(byScript, offeredFrameStyle(byScript.design));
    one.apply(parseEditOperations({QStringLiteral("pen:3:60,60;120,70;180,60")}).front());
    EXPECT_EQ(byScript.design.bitmap, byHand.design.bitmap);
    // Guards against a false match in which neither way draws anything.
    EXPECT_NE(byScript.design.bitmap, doc.design.bitmap);

    // Each selection session, from its lift to ok, is one step; the second
    // one puts every cell back where it was, so it is none. Undo twice goes
    // back past the first session and the line, redo brings the line back.
    SealDocument check;
    ASSERT_TRUE(file_read(check, loadImageFile(in)).has_value());
    EditSession upToLine(check, offeredFrameStyle(check.design));
    // The first three operations are pen, erase and line. With the moved selection there are four
    // steps; two undos leave two, and the redo makes it three.
    for (const auto &op : parseEditOperations(ops.mid(0, 3)))
        upToLine.apply(op);
    EXPECT_EQ(check.design.bitmap, expected.design.bitmap);
}

TEST(EditCommand, MalformedPointerOperations)
{
    // Pen widths 0 and 11 are refused though well formed. A point needs both coordinates, a
    // polygon more than two points, and "undo" and "reselect" take no value.
    const char *bad[] = {"pen:0:1,1;2,2", "pen:11:1,1", "pen:3", "pen:3:1,1;2", "erase:a:1,1",
                         "line:1,2,3", "line:1,2,3,4:ctrl", "select-poly:1,1;2,2", "select-poly",
                         "undo:1", "reselect:2"};
    for (const char *text : bad)
        EXPECT_THROW(parseEditOperations({QString::fromLatin1(text)}), HankoError) << text;
}

TEST(EditCommand, CopyAndPasteThroughFiles)
{
    SealDocument doc;
    const QString in = saveBarDesign(doc);
    const QString clip = test::dataPath(QStringLiteral("clip.png")), out = test::dataPath(QStringLiteral("pasted.png"));
    QByteArray so, se;
    // The design written to same.png isn't looked at; the run is made for the clip. "copy" works
    // on the floating selection, so "ok" must still follow to end it.
    ASSERT_EQ(test::runHanko({QStringLiteral("edit"), in, QStringLiteral("-o"), test::dataPath(QStringLiteral("same.png")),
                              QStringLiteral("select-rect:70,110,130,140"), QStringLiteral("copy:") + clip,
                              QStringLiteral("ok")},
                             &so, &se),
              0)
        << se.toStdString();
    const QImage copied = loadImageFile(clip);
    // The clip has the size of the whole design, not of the rectangle.
    ASSERT_EQ(copied.size(), doc.design.bitmap.size());
    // Pasting the copy back, moved, adds the same ink lower down.
    ASSERT_EQ(test::runHanko({QStringLiteral("edit"), in, QStringLiteral("-o"), out, QStringLiteral("paste:") + clip,
                              QStringLiteral("move:0,40"), QStringLiteral("ok")},
                             &so, &se),
              0)
        << se.toStdString();
    const SealDocument result = readDesign(out);
    // The copied piece covers columns 80 to 129 of the bar. Row 125 moves to 165, which is empty
    // in the original because the ring begins at 170, so ink there can only come from the paste.
    for (int x = 80; x < 130; ++x) {
        EXPECT_EQ(result.design.strokes.at(x, 125), 1) << x; // the original stays
        EXPECT_EQ(result.design.strokes.at(x, 165), 1) << x; // the pasted copy, 40 rows down
    }
    // The output exists already from the run before, so only the exit code is checked.
    EXPECT_EQ(test::runHanko({QStringLiteral("edit"), in, QStringLiteral("-o"), out,
                              QStringLiteral("paste:/nonexistent/picture.png"), QStringLiteral("ok")}),
              1);
}
