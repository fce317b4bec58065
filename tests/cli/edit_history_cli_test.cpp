/*
 * Checks that undo and redo given as operations to the edit command lead to the same bitmaps as
 * the shared history cases do in process. Each case is run once in a session that records the
 * states, and then through the command with different amounts of undo and redo.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "history_cases.h"
#include "shapes/edit_script.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

TEST(EditHistory, TheCommandLineFollowsTheSameHistory)
{
    test::writeHistoryFiles(test::dataDir());
    const QString in = test::dataPath(QStringLiteral("start.png"));
    const QString out = test::dataPath(QStringLiteral("cli.png"));
    auto edit = [&](const QStringList &ops) {
        QByteArray so, se;
        const int rc = test::runHanko(QStringList{QStringLiteral("edit"), in, QStringLiteral("-o"), out} + ops, &so, &se);
        EXPECT_EQ(rc, 0) << se.toStdString();
        return test::readDesign(out).design.bitmap;
    };
    for (const test::HistoryCase &c : test::historyCases(test::dataDir())) {
        SCOPED_TRACE(c.name);
        SealDocument doc = test::readDesign(in);
        EditSession session(doc, offeredFrameStyle(doc.design));
        // With n actions, entry 0 is the start and entry n the end. One undo must give n - 1, n
        // undos 0, and n redos after them n again.
        const QList<QImage> states = test::runActions(session, doc, c);
        QStringList ops;
        // An action may be several operations but counts as one step, so the undos follow the
        // number of actions.
        for (const QStringList &action : c.actions)
            ops += action;
        const qsizetype n = c.actions.size();
        const QStringList undos(n, QStringLiteral("undo")), redos(n, QStringLiteral("redo"));
        EXPECT_EQ(edit(ops + QStringList{QStringLiteral("undo")}), states[n - 1]);
        EXPECT_EQ(edit(ops + undos), states[0]);
        EXPECT_EQ(edit(ops + undos + redos), states[n]);
    }
    // Three strokes, all selected and deleted: undo brings all three back.
    const QStringList strokes{QStringLiteral("pen:2:60,200;160,200"), QStringLiteral("pen:2:60,210;160,210"),
                              QStringLiteral("pen:2:60,215;160,215")};
    const QImage three = edit(strokes);
    EXPECT_EQ(edit(strokes + QStringList{QStringLiteral("select-all"), QStringLiteral("delete"), QStringLiteral("undo")}),
              three);
    // The second redo has nothing left to bring back; it must change nothing and still succeed.
    EXPECT_EQ(edit(strokes + QStringList{QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("redo")}),
              three);
}
