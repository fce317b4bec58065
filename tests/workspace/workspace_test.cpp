#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "base/hanko_error.h"
#include "machine/machine_link.h"
#include "nc/nc_program.h"
#include "nc/preview.h"
#include "shapes/editor_session.h"
#include "shapes/frames.h"
#include "document/design_file.h"
#include "document/material_size.h"
#include "test_support.h"
#include "base/settings_store.h"
#include "workspace/workspace.h"

using namespace hanko;

namespace {

const QString kFixture = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Workspace, OpeningDesignFilesTellsTheWindowsWhatCameIn)
{
    Workspace ws;
    ASSERT_FALSE(ws.loadStartupDesign());
    int loaded = 0, changed = 0;
    QObject::connect(&ws, &Workspace::designLoaded, [&] { ++loaded; });
    QObject::connect(&ws, &Workspace::designChanged, [&] { ++changed; });
    QList<int> indices;
    QObject::connect(&ws, &Workspace::materialIndexChanged, [&](int i) { indices << i; });

    EXPECT_EQ(ws.openDesign(kFixture), Workspace::OpenResult::Opened);
    EXPECT_EQ(ws.document().side(), 310);
    EXPECT_EQ(ws.materialItem(), QStringLiteral("13.5"));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(indices, QList<int>{3});

    // A picture of no design side is refused and changes nothing but the view.
    const QString other = QDir(test::dataDir()).filePath(QStringLiteral("other.png"));
    writeImageAtomically(makeBitmap(300, kEmpty), other);
    const SealDesign before = ws.document().design;
    EXPECT_EQ(ws.openDesign(other), Workspace::OpenResult::NotADesign);
    EXPECT_TRUE(ws.document().design.strokes == before.strokes);
    EXPECT_EQ(ws.materialIndex(), 3);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(changed, 2);

    EXPECT_EQ(ws.openDesign(QDir(test::dataDir()).filePath(QStringLiteral("missing.png"))),
              Workspace::OpenResult::Unreadable);
    EXPECT_EQ(changed, 2);
}

TEST(Workspace, AFileOpenedWhileASelectionFloatsKeepsTheSelectionsWork)
{
    Workspace ws;
    ws.loadStartupDesign();
    ws.editorSession().press({QPoint(60, 120), Qt::LeftButton, Qt::LeftButton, {}});
    ws.editorSession().move({QPoint(180, 120), Qt::LeftButton, Qt::NoButton, {}});
    ws.editorSession().release({QPoint(180, 120), Qt::NoButton, Qt::LeftButton, {}});
    ws.editorSession().selectAll();
    ws.editorSession().moveBy(0, 30);
    const QImage moved = ws.editorSession().committedDesign();
    // A file that does not open leaves the selection floating, where it was.
    const QImage lifted = ws.document().design.bitmap.copy();
    ASSERT_EQ(ws.openDesign(QDir(test::dataDir()).filePath(QStringLiteral("missing.png"))),
              Workspace::OpenResult::Unreadable);
    EXPECT_TRUE(ws.transformMode());
    EXPECT_EQ(ws.document().design.bitmap, lifted);
    ASSERT_EQ(ws.openDesign(kFixture), Workspace::OpenResult::Opened);
    EXPECT_FALSE(ws.transformMode());
    EXPECT_EQ(ws.document().side(), 310);
    ws.editorSession().undo();
    EXPECT_EQ(ws.document().design.bitmap, moved); // the move, committed, then the file
}

TEST(Workspace, TheDesignSavedAtExitIsTheOneReadAtTheNextStart)
{
    {
        Workspace ws;
        EXPECT_FALSE(ws.loadStartupDesign()); // nothing saved: an empty 10.5 mm design
        EXPECT_EQ(ws.document().side(), 250);
        ASSERT_EQ(ws.openDesign(kFixture), Workspace::OpenResult::Opened);
        ws.saveForNextStart();
    }
    Workspace again;
    EXPECT_FALSE(again.loadStartupDesign());
    EXPECT_EQ(again.materialItem(), QStringLiteral("13.5"));
    Workspace reference;
    reference.openDesign(kFixture);
    EXPECT_TRUE(again.document().design.strokes == reference.document().design.strokes);
    EXPECT_TRUE(again.document().design.frame == reference.document().design.frame);

    QFile junk(autosavePath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture");
    junk.close();
    Workspace broken;
    const auto problem = broken.loadStartupDesign();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->startsWith(notOurFileMessage()));
    EXPECT_EQ(broken.document().side(), 250); // the default design instead
    EXPECT_EQ(QDir(dataDir()).entryList({QStringLiteral("morivel.damaged-*.png")}).size(), 1);
}

namespace {

// A home of its own and no HANKO_DATA_DIR: the program's folder is the
// downloads folder, as for a user, for one test.
class FreshHome {
public:
    explicit FreshHome(const QString &home)
        : home_(qgetenv("HOME")), data_(qgetenv("HANKO_DATA_DIR"))
    {
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("HANKO_DATA_DIR");
    }
    ~FreshHome()
    {
        qputenv("HOME", home_);
        qputenv("HANKO_DATA_DIR", data_);
    }

private:
    QByteArray home_, data_;
};

} // namespace

// A home without the desktop's user folders (root, a minimal install): the
// program's folder is made on first use, and the design lives on.
TEST(Workspace, AHomeWithoutADownloadsFolderGetsOneOnFirstUse)
{
    // Not even the home folder is there: made too, with its parent.
    QTemporaryDir root;
    const QString home = QDir(root.path()).filePath(QStringLiteral("users/hanako"));
    FreshHome fresh(home);
    const QString downloads = QDir(home).filePath(QStringLiteral("Downloads"));
    ASSERT_FALSE(QFileInfo::exists(downloads));
    ASSERT_EQ(QDir::cleanPath(dataDir()), QDir::cleanPath(downloads));
    QImage made;
    {
        Workspace ws;
        EXPECT_FALSE(ws.loadStartupDesign());
        ASSERT_EQ(ws.openDesign(kFixture), Workspace::OpenResult::Opened);
        NcSettings settings;
        settings.diameter = QStringLiteral("13.5");
        const QString program = ws.makeProgram(settings);
        EXPECT_EQ(QFileInfo(program).absolutePath(), QFileInfo(downloads).absoluteFilePath());
        EXPECT_EQ(readFile(program), ncFileBytes(ws.program()));
        // Made by the program, the folders are the user's alone.
        for (const QString &made : {downloads, home, QFileInfo(home).absolutePath()}) {
            const int mode = int(QFileInfo(made).permissions());
            EXPECT_EQ(mode & 0x7000, 0x7000) << made.toStdString();
            EXPECT_EQ(mode & 0x0077, 0) << made.toStdString();
        }
        ws.saveForNextStart();
        made = ws.document().design.bitmap;
    }
    Workspace again;
    EXPECT_FALSE(again.loadStartupDesign());
    EXPECT_EQ(again.document().design.bitmap, made);
    EXPECT_EQ(again.materialItem(), QStringLiteral("13.5"));
}

TEST(Workspace, AFolderThatCannotBeMadeIsSaidOnceWithItsPathAndWhy)
{
    // Even root cannot make a folder inside a file.
    QTemporaryDir home;
    QFile blocker(QDir(home.path()).filePath(QStringLiteral("home")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FreshHome fresh(blocker.fileName());
    const QString downloads = QDir::cleanPath(dataDir());
    Workspace ws;
    ws.loadStartupDesign();
    for (const auto &write : std::initializer_list<std::function<void()>>{
             [&] { ws.saveForNextStart(); }, [&] { ws.makeProgram(NcSettings{}); }}) {
        try {
            write();
            ADD_FAILURE() << "written into " << downloads.toStdString();
        } catch (const HankoError &e) {
            // One message: the folder, where it is and why, not a file's failure after it.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("保存先のフォルダを作れません: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(downloads))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("同じ名前のファイルがあり"))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(ws.program().isEmpty());
}

TEST(Workspace, MakingTheProgramWritesItsFileAndHoldsIt)
{
    Workspace ws;
    ws.openDesign(kFixture);
    int changed = 0;
    QObject::connect(&ws, &Workspace::programChanged, [&] { ++changed; });
    NcSettings settings;
    settings.diameter = QStringLiteral("13.5");
    settings.angle = QStringLiteral("90");
    const QString path = ws.makeProgram(settings);
    EXPECT_EQ(path, QDir(dataDir()).filePath(QStringLiteral("tyokokudata.nc")));
    SealDocument copy;
    file_read(copy, loadImageFile(kFixture));
    const QStringList expected = buildNcProgram(copy.design, settings);
    EXPECT_EQ(ws.program(), expected);
    EXPECT_EQ(readFile(path), ncFileBytes(expected));
    EXPECT_EQ(ws.programSettings(), settings);
    EXPECT_EQ(changed, 1);

    // A bad diameter changes nothing.
    QFile::remove(path);
    settings.diameter = QStringLiteral("-1");
    EXPECT_THROW(ws.makeProgram(settings), HankoError);
    EXPECT_EQ(ws.program(), expected);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(changed, 1);

    // The mounting program is written once.
    const auto mounting = ws.writeMountingProgramOnce();
    ASSERT_TRUE(mounting);
    EXPECT_EQ(readFile(*mounting), ncFileBytes(inzaisetProgram()));
    EXPECT_EQ(ws.program(), inzaisetProgram());
    EXPECT_FALSE(ws.writeMountingProgramOnce());
}

TEST(Workspace, TheImpressionFollowsTheTransformMode)
{
    Workspace ws;
    ws.openDesign(kFixture);
    SealDocument copy;
    file_read(copy, loadImageFile(kFixture));
    QImage impression = renderImpression(copy.design);
    EXPECT_EQ(ws.impression(), impressionImage(impression));
    // A floating selection shows in the impression where it floats.
    ws.editorSession().selectAll();
    ws.editorSession().moveBy(40, 0);
    ASSERT_TRUE(ws.transformMode());
    const SealDocument &doc = ws.document();
    EXPECT_EQ(ws.impression(), impressionImage(renderImpression(doc.design, &doc.selection.moved)));
    EXPECT_NE(ws.impression(), impressionImage(impression));
    ws.editorSession().commitSelection();
    EXPECT_FALSE(ws.transformMode());
    EXPECT_EQ(ws.impression(), impressionImage(renderImpression(doc.design)));
}

TEST(Workspace, AChangeMadeWithoutAStepStillUndoesAsOne)
{
    Workspace w;
    w.loadStartupDesign();
    SealDocument &doc = w.document();
    EditorSession editor(doc, w.history());
    const QImage start = doc.design.bitmap.copy();
    const int startIndex = w.materialIndex();
    // As the material window applies a size: straight to the document, then the news.
    w.setMaterialIndex(14);
    applyMaterialSize(doc, w.materialItem());
    w.designEdited();
    const QImage resized = doc.design.bitmap.copy();
    editor.press({QPoint(100, 300), Qt::LeftButton, Qt::LeftButton, {}});
    for (const QPoint p : {QPoint(100, 300), QPoint(300, 300)})
        editor.move({p, Qt::LeftButton, Qt::NoButton, {}});
    editor.release({QPoint(300, 300), Qt::NoButton, Qt::LeftButton, {}});
    const QImage drawn = doc.design.bitmap.copy();
    ASSERT_NE(drawn, resized);
    editor.undo();
    EXPECT_EQ(doc.design.bitmap, resized);
    editor.undo();
    EXPECT_EQ(doc.design.bitmap, start);
    EXPECT_EQ(w.materialIndex(), startIndex);
    EXPECT_EQ(doc.design.material.at(300, 300), 0); // the 10.5 mm material again, not the 角24 one
    editor.redo();
    editor.redo();
    EXPECT_EQ(doc.design.bitmap, drawn);
    EXPECT_EQ(w.materialIndex(), 14);
}

TEST(Workspace, AStepAfterASizeAppliedElsewhereUndoesToThatSize)
{
    // The material window resizes the design; the editor then changes the style.
    // Undoing the style must leave the 角24 design with the 角24 item, not the
    // item the editor last heard of.
    Workspace w;
    w.loadStartupDesign();
    SealDocument &doc = w.document();
    EditorSession &editor = w.editorSession();
    w.setMaterialIndex(14);
    applyMaterialSize(doc, w.materialItem());
    w.designEdited();
    const QImage resized = doc.design.bitmap.copy();
    editor.toggleFrameStyle();
    ASSERT_NE(doc.design.bitmap, resized);
    editor.undo();
    EXPECT_EQ(doc.design.bitmap, resized);
    EXPECT_EQ(w.materialIndex(), 14);
    editor.redo();
    EXPECT_EQ(w.materialIndex(), 14);
    // A name design made for the item chosen since starts from the design's own item.
    w.setMaterialIndex(3);
    SealDesign before = doc.design;
    applyMaterialSize(doc, w.materialItem());
    editor.recordNewDesign(QStringLiteral("字入れ"), before, w.materialIndex());
    editor.undo();
    EXPECT_EQ(w.materialIndex(), 14);
    EXPECT_EQ(doc.side(), materialFromItem(materialItems().at(14))->side());
}

TEST(SettingsStore, TypedValuesWithTheirFallbacks)
{
    qunsetenv("HANKO_SERIAL_BAUD");
    SettingsStore store;
    EXPECT_EQ(store.value(setting::serialBaudRate), 115200);
    EXPECT_EQ(store.value(setting::shopHttp), QString());
    store.setValue(setting::serialBaudRate, 57600);
    EXPECT_EQ(SettingsStore().value(setting::serialBaudRate), 57600);
    EXPECT_EQ(configuredBaudRate(store), 57600);
    qputenv("HANKO_SERIAL_BAUD", "9600");
    EXPECT_EQ(configuredBaudRate(store), 9600);
    qunsetenv("HANKO_SERIAL_BAUD");
    // A hand-edited value that is not a number falls back.
    {
        QSettings raw(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("hanko"), QStringLiteral("hanko"));
        raw.setValue(QLatin1String(setting::serialBaudRate.name), QStringLiteral("fast"));
    }
    EXPECT_EQ(SettingsStore().value(setting::serialBaudRate), 115200);
    // A text with commas typed in without quotes is the text, not a list.
    {
        QFile ini(store.fileName());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n[machine]\nsimulatorFace=-1.4,0.76,0@20,20\n");
    }
    EXPECT_EQ(SettingsStore().value(setting::simulatorFace), QStringLiteral("-1.4,0.76,0@20,20"));
    store.setValue(setting::simulatorFace, QString());
    EXPECT_TRUE(store.fileName().endsWith(QStringLiteral("hanko/hanko.ini"))) << store.fileName().toStdString();
}
