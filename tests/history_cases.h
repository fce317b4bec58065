#pragma once
// Action sequences for the history tests of `hanko edit` and the editor
// window: each action is one step of the history, written as the edit
// operations that make it (a selection session from its lift to ok or delete).
#include <QDir>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <vector>

#include <gtest/gtest.h>

#include "document/seal_document.h"
#include "shapes/edit_script.h"
#include "shapes/frames.h"
#include "document/design_file.h"

namespace hanko::test {

struct HistoryCase {
    const char *name;
    std::vector<QStringList> actions;
};

// The files the cases use, written into folder: the starting design
// ("start.png", 10.5 mm with a bar and a ring), a picture to paste
// ("paste.png") and another design to open ("other.png", 13.5 mm).
inline void writeHistoryFiles(const QString &folder)
{
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("10.5"));
    auto ink = [&](int x0, int y0, int x1, int y1, uint8_t v) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                doc.design.strokes.at(x, y) = v;
    };
    ink(80, 120, 169, 129, 1);
    ink(110, 170, 140, 190, 1);
    ink(112, 172, 138, 188, 0);
    doc.design.render();
    const QDir dir(folder);
    writeImageAtomically(doc.design.bitmap, dir.filePath(QStringLiteral("start.png")));

    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.fillRect(5, 5, 30, 6, Qt::black);
    p.fillRect(17, 5, 6, 20, Qt::black);
    p.end();
    picture.save(dir.filePath(QStringLiteral("paste.png")));

    SealDocument other;
    buildEmptyDesign(other, QStringLiteral("13.5"));
    for (int x = 100; x < 200; ++x)
        for (int y = 150; y < 170; ++y)
            other.design.strokes.at(x, y) = 1;
    other.design.render();
    writeImageAtomically(other.design.bitmap, dir.filePath(QStringLiteral("other.png")));
}

// The cases; "PASTE" and "OTHER" in an operation stand for the files above.
inline std::vector<HistoryCase> historyCases(const QString &folder)
{
    const QDir dir(folder);
    const QString paste = QStringLiteral("paste:") + dir.filePath(QStringLiteral("paste.png"));
    const QString open = QStringLiteral("open:") + dir.filePath(QStringLiteral("other.png"));
    auto a = [](std::initializer_list<const char *> ops) {
        QStringList l;
        for (const char *op : ops)
            l << QString::fromUtf8(op);
        return l;
    };
    return {
        {"ThreeStrokesThenSelectAllDelete",
         {a({"pen:2:60,200;160,200"}), a({"pen:2:60,210;160,210"}), a({"pen:2:60,215;160,215"}),
          a({"select-all", "delete"})}},
        {"TwoStrokesThenAMovedSelection",
         {a({"pen:2:60,60;190,60"}), a({"pen:3:60,80;190,80"}),
          a({"select-rect:70,50,180,90", "move:5,0", "move:0,-3", "ok"})}},
        {"FiveSelectionSessions",
         {a({"select-rect:75,115,175,135", "move:0,3", "ok"}), a({"select-rect:105,165,145,195", "move:-4,0", "ok"}),
          a({"select-all", "move:0,-2", "ok"}), a({"select-rect:75,110,175,140", "grow:2,1", "ok"}),
          a({"select-rect:105,160,145,200", "thick:1,1", "ok"})}},
        {"LineFillCornersAndErase",
         {a({"line:60,150,190,156"}), a({"fill:125,180"}), a({"round:75,115,95,135"}), a({"pen:2:90,60;160,70"}),
          a({"square:75,115,95,135"}), a({"erase:4:80,125;170,125"})}},
        {"PasteSizeAndStyle",
         {a({"pen:2:60,60;190,60"}), QStringList{paste, QStringLiteral("move:10,5"), QStringLiteral("ok")},
          a({"size:角24"}), a({"pen:4:100,300;300,300"}), a({"style"})}},
        {"OpenedFile",
         {a({"pen:2:60,60;190,60"}), QStringList{open}, a({"select-rect:90,140,210,180", "move:0,20", "ok"}),
          a({"pen:2:60,100;190,100"}), a({"select-all", "move:3,3", "delete"})}},
    };
}

// A design file read into a document (the test fails when it is not one).
inline SealDocument readDesign(const QString &file)
{
    SealDocument doc;
    EXPECT_TRUE(file_read(doc, loadImageFile(file)).has_value()) << file.toStdString();
    return doc;
}

// Runs the actions of a case through the edit session and returns the
// design before the first and after each action.
inline QList<QImage> runActions(EditSession &session, SealDocument &doc, const HistoryCase &c)
{
    QList<QImage> states{doc.design.bitmap.copy()};
    for (const QStringList &action : c.actions) {
        for (const EditOperation &op : parseEditOperations(action))
            session.apply(op);
        EXPECT_FALSE(session.floating()) << c.name;
        states << doc.design.bitmap.copy();
    }
    return states;
}

} // namespace hanko::test
