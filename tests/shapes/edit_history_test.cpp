/*
 * Runs textual edit operations through an EditSession and compares the design bitmap after undo
 * and redo with images saved along the way. The first test takes whole action lists from the
 * shared history cases and tries every undo depth. The others look at what undo does to a floating
 * selection, and at opening a file as one step. Each test writes its input files first and reads
 * start.png anew, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "base/hanko_error.h"
#include "history_cases.h"
#include "shapes/edit_script.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {

QString path(const QString &name) { return QDir(test::dataDir()).filePath(name); }


// Takes the first operation parsed from the text, so each text has to hold one operation.
EditOperation op(const char *text) { return parseEditOperations({QString::fromUtf8(text)}).front(); }

} // namespace

TEST(EditHistory, EveryUndoDepthAndRedoGivesTheDesignOfThatStep)
{
    test::writeHistoryFiles(test::dataDir());
    for (const test::HistoryCase &c : test::historyCases(test::dataDir())) {
        SCOPED_TRACE(c.name);
        // The session works on this document by reference, so doc is declared first and outlives
        // it.
        SealDocument doc = test::readDesign(path(QStringLiteral("start.png")));
        EditSession session(doc, offeredFrameStyle(doc.design));
        const QList<QImage> states = test::runActions(session, doc, c);
        // states[0] is the start and states[i] the design after action i, which makes n the number
        // of actions. A case needs at least one, because states[n - 1] is read at the end.
        const qsizetype n = states.size() - 1;
        // If two neighbouring states were equal, an undo that did nothing would pass unnoticed.
        for (qsizetype i = 1; i <= n; ++i)
            ASSERT_NE(states[i], states[i - 1]) << "action " << i << " changes nothing: a weak case";

        // Back one action at a time to the start, and no further.
        for (qsizetype i = n - 1; i >= 0; --i) {
            session.apply(op("undo"));
            ASSERT_EQ(doc.design.bitmap, states[i]) << "undo to " << i;
        }
        // One undo more than there are steps must neither change the design nor throw.
        session.apply(op("undo"));
        EXPECT_EQ(doc.design.bitmap, states[0]);
        // Forward again to the end, and no further.
        for (qsizetype i = 1; i <= n; ++i) {
            session.apply(op("redo"));
            ASSERT_EQ(doc.design.bitmap, states[i]) << "redo to " << i;
        }
        session.apply(op("redo"));
        EXPECT_EQ(doc.design.bitmap, states[n]);
        // N undos then N redos, for every N, give back the last design byte for byte.
        for (qsizetype k = 1; k <= n; ++k) {
            // With five actions and k = 2, two undos must give states[3] and two redos states[5]
            // again. The design ends at states[n] on each round, ready for the next k.
            for (qsizetype j = 0; j < k; ++j)
                session.apply(op("undo"));
            ASSERT_EQ(doc.design.bitmap, states[n - k]) << k << " undos";
            for (qsizetype j = 0; j < k; ++j)
                session.apply(op("redo"));
            ASSERT_EQ(doc.design.bitmap, states[n]) << k << " undos and redos";
        }
        // The written file is the design of the step.
        session.apply(op("undo"));
        // Written after one undo, so the file must hold states[n - 1]; an image kept from the last
        // action would fail here.
        const QString out = path(QStringLiteral("out.png"));
        writeImageAtomically(doc.design.bitmap, out);
        EXPECT_EQ(test::readDesign(out).design.bitmap, states[n - 1]);
    }
}

TEST(EditHistory, UndoWhileASelectionFloatsCancelsOnlyThatSelection)
{
    test::writeHistoryFiles(test::dataDir());
    SealDocument doc = test::readDesign(path(QStringLiteral("start.png")));
    EditSession session(doc, offeredFrameStyle(doc.design));
    session.apply(op("pen:2:60,60;190,60"));
    const QImage stroked = doc.design.bitmap.copy();
    // Lift, move and grow are three operations, yet the single undo below takes them back
    // together.
    for (const char *text : {"select-rect:70,50,180,140", "move:4,0", "grow:1,1"})
        session.apply(op(text));
    ASSERT_TRUE(session.floating());
    session.apply(op("undo"));
    EXPECT_FALSE(session.floating()); // transform mode is left
    EXPECT_EQ(doc.design.bitmap, stroked);     // the design from before the lift, the stroke kept
    // With nothing floating there is nothing to commit, and the session refuses by throwing.
    EXPECT_THROW(session.apply(op("ok")), HankoError);
    session.apply(op("undo"));
    EXPECT_NE(doc.design.bitmap, stroked); // then the stroke
    session.apply(op("redo"));
    EXPECT_EQ(doc.design.bitmap, stroked);
    // Redo does not drop a floating selection.
    session.apply(op("undo"));
    session.apply(op("select-all"));
    session.apply(op("redo"));
    // Only the floating state is checked here, not what the redo did to the design.
    EXPECT_TRUE(session.floating());
}

TEST(EditHistory, AFileOpensAsOneStepAndARefusedFileChangesNothing)
{
    test::writeHistoryFiles(test::dataDir());
    SealDocument doc = test::readDesign(path(QStringLiteral("start.png")));
    EditSession session(doc, offeredFrameStyle(doc.design));
    session.apply(op("pen:2:60,60;190,60"));
    const QImage stroked = doc.design.bitmap.copy();
    // Builds the text at run time, since op() takes a plain literal and the path depends on the
    // data directory.
    auto open = [&](const QString &file) {
        session.apply(parseEditOperations({QStringLiteral("open:") + path(file)}).front());
    };
    session.apply(op("select-rect:50,50,200,80"));
    EXPECT_THROW(open(QStringLiteral("other.png")), HankoError); // a floating selection ends first
    // Ends the selection by dropping its ink and counts as a step of its own: the stroke at row 60
    // was inside the rectangle.
    session.apply(op("delete"));
    const QImage deleted = doc.design.bitmap.copy();

    // Neither a missing file nor a picture of no design size changes the design.
    writeImageAtomically(makeBitmap(300, kEmpty), path(QStringLiteral("no-design.png")));
    for (const char *file : {"missing.png", "no-design.png"}) {
        SCOPED_TRACE(file);
        EXPECT_THROW(open(QString::fromLatin1(file)), HankoError);
        // A refused file must leave no step either. If it did, the second undo below would stop at
        // deleted instead of reaching stroked.
        EXPECT_EQ(doc.design.bitmap, deleted);
    }

    open(QStringLiteral("other.png"));
    EXPECT_EQ(doc.design.bitmap, readDesignImage(path(QStringLiteral("other.png"))).image);
    session.apply(op("undo"));
    EXPECT_EQ(doc.design.bitmap, deleted);
    session.apply(op("undo"));
    EXPECT_EQ(doc.design.bitmap, stroked);
    // The first redo deletes the ink again and the second brings back the opened file.
    session.apply(op("redo"));
    session.apply(op("redo"));
    EXPECT_EQ(doc.design.bitmap, readDesignImage(path(QStringLiteral("other.png"))).image);
}
