/*
 * Checks how the program's windows hand over to each other, and what happens to the design between
 * one run and the next. A test calls start(), which builds the WindowTable with a counting
 * terminate, then clicks controls and compares the list of visible windows with the one expected.
 * Dialogs are replaced by functions that record the text or return a prepared answer. Starting
 * reads the autosave and quitting from the guide writes it, so files and environment a test
 * depends on must be ready before start().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>

#include "app/guide_window.h"
#include "app/window_table.h"
#include "editor/editor_window.h"
#include "editor/name_panel.h"
#include "nc/preview.h"
#include "ui_common/dialogs.h"
#include "machine/ui/machine_window.h"
#include "shop/ui/material_window.h"
#include "shop/ui/order_browser_window.h"
#include "document/design_file.h"
#include "sources/ui/camera_window.h"
#include "sources/ui/import_window.h"
#include "sources/ui/name_entry_window.h"
#include "shop/ui/shop_ui_support.h"
#include "test_support.h"
#include "ui_support.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

GuideWindow *guide(WindowTable &t) { return t.find<GuideWindow>(); }
EditorWindow *editor(WindowTable &t) { return t.find<EditorWindow>(); }

// Records message boxes instead of showing them, and counts the ends of the program.
class WindowFlow : public testing::Test {
protected:
    // No table is made here, unlike in a fixture that starts at once: several tests first place an
    // autosave or change the data folder, and the start has to see that.
    void SetUp() override
    {
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
    }
    void TearDown() override
    {
        // The windows end while the members their callbacks use still exist; messages and
        // terminated are declared after table and would be destroyed before it.
        table.reset();
    }
    // May be called again to play a second run. The assignment builds the new table before it
    // drops an old one, so a test that restarts resets the table first. The count in terminated
    // carries on across runs.
    WindowTable &start()
    {
        table = std::make_unique<WindowTable>();
        // Counting instead of ending lets a test go on after a quit, and even quit again with the
        // same table.
        table->terminate = [this] { ++terminated; };
        test::keepBrowserStorageForTheRun();
        table->start();
        return *table;
    }
    // Every top-level window that is visible now.
    QList<QWidget *> visible() const
    {
        QList<QWidget *> v;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !w->objectName().isEmpty())
                v << w;
        return v;
    }

    std::unique_ptr<WindowTable> table;
    QStringList messages;
    int terminated = 0;
};

// Watches a window and records whether any window was visible whenever it hid.
class NeverBlank : public QObject {
public:
    // A hand-over that hides the old window before showing the new one leaves a moment with
    // nothing on screen, which a check after the click would miss. Looking at each Hide event
    // catches it. The window being hidden is left out of the search, and returning false lets the
    // event go on to it.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Hide && o->isWidgetType()) {
            bool any = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                any = any || (w->isVisible() && w != o);
            blank = blank || !any;
        }
        return false;
    }
    // Once true it stays true, so one look at the end of a test covers all the hand-overs before
    // it.
    bool blank = false;
};

} // namespace

TEST_F(WindowFlow, StartsWithOnlyTheGuideAndTheTableOfWindows)
{
    WindowTable &t = start();
    // The three lists are matched by index: a window added here needs its caption and its size at
    // the same place in the other two.
    const QList<QWidget *> windows = {guide(t), editor(t), t.find<ImportWindow>(), t.find<CameraWindow>(),
                                      t.find<NameEntryWindow>(), t.find<OrderBrowserWindow>(), t.find<MaterialWindow>(), t.find<MachineWindow>()};
    const QStringList captions = {"モリベル", "Tesavo", "画像の取り込み", "カメラ撮影",
                                  "文字入れ", "彫刻依頼", "印材の選択", "彫刻(BlueTooth接続)"};
    const QList<QSize> sizes = {{383, 610}, {981, 579}, {640, 480}, {640, 480},
                                {640, 480}, {1065, 480}, {666, 480}, {447, 480}};
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->windowTitle(), captions[i]);
        EXPECT_EQ(windows[i]->size(), sizes[i]) << captions[i].toStdString();
    }
    EXPECT_EQ(visible(), QList<QWidget *>{guide(t)});
    EXPECT_TRUE(messages.isEmpty());
}

// Picture format plugins load when a picture needs one, not while the user waits for the guide.
TEST_F(WindowFlow, TheStartLoadsNoPictureFormatPlugin)
{
    // Linux lists the files mapped into a process here, loaded plugins among them. Where the list
    // cannot be opened the answer is false.
    const auto formatPluginsMapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
    };
    if (formatPluginsMapped())
        GTEST_SKIP() << "an earlier test in this process loaded them";
    // A design saved at the last exit, copied as bytes: writing a picture loads the plugins too.
    QFile::remove(autosavePath());
    // QFile::copy does not write over an existing file, hence the removal just before.
    ASSERT_TRUE(QFile::copy(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"), autosavePath()));
    WindowTable &t = start();
    // Waiting runs the event loop, so work the start has put off gets its chance before the
    // plugins are looked for again.
    ASSERT_TRUE(test::waitFor([&] { return guide(t)->isVisible(); }));
    EXPECT_FALSE(formatPluginsMapped());
    // The editor, shown, has its menus.
    editor(t)->show();
    EXPECT_GE(editor(t)->menuBar()->actions().size(), 5);
}

TEST_F(WindowFlow, HandOversAndReturnTargets)
{
    WindowTable &t = start();
    NeverBlank watch;
    for (QWidget *w : QApplication::topLevelWidgets())
        w->installEventFilter(&watch);

    struct Case {
        QPushButton *button;
        QWidget *target;
    };
    // Four guide buttons, each with the one window it must leave visible.
    const Case cases[] = {{test::findControl<QPushButton>(guide(t), "Button1"), t.find<MaterialWindow>()},
                          {test::findControl<QPushButton>(guide(t), "Button2"), t.find<NameEntryWindow>()},
                          {test::findControl<QPushButton>(guide(t), "Button11"), editor(t)},
                          {test::findControl<QPushButton>(guide(t), "Button9"), t.find<OrderBrowserWindow>()}};
    for (const Case &c : cases) {
        c.button->click();
        // Equality with a list of one says both things: the target is shown and the guide is gone.
        EXPECT_EQ(visible(), QList<QWidget *>{c.target}) << c.button->text().toStdString();
        c.target->close(); // the title bar's close box
        EXPECT_EQ(visible(), QList<QWidget *>{guide(t)}) << c.button->text().toStdString();
    }

    guide(t)->takePhoto();
    EXPECT_EQ(visible(), QList<QWidget *>{t.find<CameraWindow>()});
    t.find<CameraWindow>()->close();
    // The import opens its picture dialog at once; here it is cancelled.
    Dialogs::openPicture() = [](QWidget *, const QString &) { return QString(); };
    guide(t)->importImage();
    EXPECT_EQ(visible(), QList<QWidget *>{t.find<ImportWindow>()});
    t.find<ImportWindow>()->close();
    EXPECT_EQ(visible(), QList<QWidget *>{guide(t)});

    // The machine window returns to the editor, the editor to the guide.
    test::findControl<QPushButton>(guide(t), "Button11")->click();
    // The first argument is the window to come back to, so closing the machine window must bring
    // the editor and not the guide.
    t.showMachine(editor(t), QStringLiteral("10"));
    t.find<MachineWindow>()->close();
    EXPECT_EQ(visible(), QList<QWidget *>{editor(t)});
    test::findControl<QPushButton>(editor(t), "Button16")->click();
    EXPECT_EQ(visible(), QList<QWidget *>{guide(t)});
    // The editor has two ways out, its button above and the close box here, and both must lead to
    // the guide.
    test::findControl<QPushButton>(guide(t), "Button11")->click();
    editor(t)->close();
    EXPECT_EQ(visible(), QList<QWidget *>{guide(t)});
    EXPECT_FALSE(watch.blank);
}

TEST_F(WindowFlow, EditorCloseLeavesPreviewFirst)
{
    WindowTable &t = start();
    test::findControl<QPushButton>(guide(t), "Button11")->click();
    // With the preview on, the same button needs two clicks: the first only ends the preview and
    // keeps the editor, the second goes to the guide.
    editor(t)->session().setPreviewShown(true);
    test::findControl<QPushButton>(editor(t), "Button16")->click();
    EXPECT_FALSE(editor(t)->session().previewShown());
    EXPECT_EQ(visible(), QList<QWidget *>{editor(t)});
    test::findControl<QPushButton>(editor(t), "Button16")->click();
    EXPECT_EQ(visible(), QList<QWidget *>{guide(t)});
}

TEST_F(WindowFlow, FirstStartMakesAnEmptyFramedDesign)
{
    WindowTable &t = start();
    SealDocument &doc = t.workspace().document();
    // A side of 250 pixels belongs to the 10.5 mm entry checked below.
    EXPECT_EQ(doc.side(), 250);
    EXPECT_FALSE(doc.design.isSquare());
    EXPECT_TRUE(doc.design.hasFrame());
    EXPECT_EQ(test::findControl<QComboBox>(editor(t), "ComboBox2")->currentText(), QStringLiteral("10.5"));
    // Pixels are alpha, red, green, blue: the corner is opaque blue, and the middle, with no
    // stroke yet, opaque black.
    EXPECT_EQ(rowOf(doc.design.bitmap, 0)[0], 0xFF0000FFu);
    EXPECT_EQ(rowOf(doc.design.bitmap, 125)[125], 0xFF000000u);
}

TEST_F(WindowFlow, QuitFromTheGuideSavesAndTheNextStartReadsIt)
{
    const QString path = autosavePath();
    {
        WindowTable &t = start();
        test::findControl<QComboBox>(editor(t), "ComboBox2")->setCurrentText(QStringLiteral("角12"));
        // Choosing the entry is followed by an explicit apply, which changes the side from 250 to
        // 280 and tells the user so.
        editor(t)->applyMaterialSize();
        EXPECT_EQ(messages, QStringList{QStringLiteral("画像サイズを250から280に変更しました。")});
        messages.clear();
        SealDocument &doc = t.workspace().document();
        for (int i = 30; i < 200; ++i)
            rowOf(doc.design.bitmap, i)[i] = kStroke;
        // The diagonal was painted into the bitmap only; reading it back brings the strokes in
        // line, and the strokes are what is compared after the restart.
        doc.design.readBitmap();
        test::findControl<QPushButton>(guide(t), "Button10")->click();
        EXPECT_EQ(terminated, 1);
        ASSERT_TRUE(QFile::exists(path));
        // The expected design is copied out because doc refers into the table that is about to be
        // destroyed.
        SealDocument saved;
        saved.design.bitmap = doc.design.bitmap;
        saved.design.strokes = doc.design.strokes;
        saved.design.material = doc.design.material;
        saved.design.frame = doc.design.frame;
        table.reset();
        WindowTable &again = start();
        SealDocument &back = again.workspace().document();
        EXPECT_EQ(back.side(), 280);
        EXPECT_TRUE(back.design.strokes == saved.design.strokes);
        EXPECT_TRUE(back.design.material == saved.design.material);
        EXPECT_TRUE(back.design.frame == saved.design.frame);
        EXPECT_TRUE(back.design.isSquare());
        // The size was picked as "角12" but comes back as "12"; that the seal is square is told by
        // isSquare() and not by this text.
        EXPECT_EQ(test::findControl<QComboBox>(editor(again), "ComboBox2")->currentText(), QStringLiteral("12"));
        EXPECT_EQ(test::findControl<QPushButton>(editor(again), "Button38")->text(), QStringLiteral("白文"));
    }
    // Closing the guide by its close box saves as well; the editor's "終了" does not.
    {
        table.reset();
        WindowTable &t = start();
        guide(t)->close();
        // Two, because the quit by button in the block above has already counted one.
        EXPECT_EQ(terminated, 2);
        // With the file out of the way, a save made by the editor's menu item would show as a new
        // file.
        QFile::remove(path);
        test::findControl<QAction>(editor(t), "MenuItem3")->trigger();
        EXPECT_EQ(terminated, 3);
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WindowFlow, ABadAutosaveIsKeptAsideAndTheProgramStartsAfresh)
{
    const QString path = autosavePath();
    const QByteArray junk = "not an image at all";
    // A proper image, but 300 is not the side of a design, so it passes decoding and must be
    // refused for its size.
    const QImage wrongSize = makeBitmap(300, kEmpty);
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "not an image" : "no design side");
        messages.clear();
        if (variant == 0) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(junk);
        } else {
            writeImageAtomically(wrongSize, path);
        }
        // Read before the start, which moves the file away. The lambda closes it again on return,
        // so it is not held open meanwhile.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        WindowTable &t = start();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(notOurFileMessage()));
        EXPECT_TRUE(messages[0].contains(QStringLiteral("morivel.png")));
        // The default empty design, framed, instead of a design with no material.
        SealDocument &doc = t.workspace().document();
        EXPECT_EQ(doc.side(), 250);
        EXPECT_TRUE(doc.design.hasFrame());
        EXPECT_EQ(rowOf(doc.design.bitmap, 125)[125], 0xFF000000u);
        // What the user had is kept under another name; the next exit cannot write over it.
        EXPECT_FALSE(QFile::exists(path));
        // The name of the kept file has a varying part, so it is looked up by pattern.
        const QStringList aside = QDir(test::dataDir()).entryList({QStringLiteral("morivel.damaged-*.png")});
        ASSERT_EQ(aside.size(), 1);
        QFile f(QDir(test::dataDir()).filePath(aside[0]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // Both rounds share the data folder; left there, this file would make the second round
        // find two.
        f.remove();
        table.reset();
    }
}

TEST_F(WindowFlow, AReadOnlyFolderLetsTheUserChooseHowToQuit)
{
    const QString elsewhere = QDir(test::dataDir()).filePath(QStringLiteral("elsewhere.png"));
    // A folder that cannot be made, even by root: one inside a file.
    QFile blocker(QDir(test::dataDir()).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a plain file cannot become a folder whatever rights the user has, which taking
    // away write permission would not ensure for root.
    const QString gone = QDir(blocker.fileName()).filePath(QStringLiteral("gone"));
    // Set before start(), so that the whole run works with the folder that cannot be made.
    qputenv("HANKO_DATA_DIR", gone.toLocal8Bit());
    int answer = 2;
    QStringList asked;
    Dialogs::choice() = [&](QWidget *, const QString &text, const QStringList &buttons) {
        asked << text;
        EXPECT_EQ(buttons, QStringList({QStringLiteral("別の場所に保存"), QStringLiteral("保存せずに終了"),
                                        QStringLiteral("キャンセル")}));
        return answer;
    };
    Dialogs::saveFile() = [&](QWidget *, const QString &) { return elsewhere; };
    WindowTable &t = start();
    guide(t)->close(); // cancel: the program stays
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(guide(t)->isVisible());
    // Exactly one question so far: the start itself did not ask, only the attempt to quit.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(gone))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("保存先のフォルダを作れません"))) << asked[0].toStdString();
    answer = 0; // save elsewhere, then quit
    test::findControl<QPushButton>(guide(t), "Button10")->click();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(QFile::exists(elsewhere));
    answer = 1; // quit without saving
    // The first quit only counted, so the same guide can be asked to quit once more.
    test::findControl<QPushButton>(guide(t), "Button10")->click();
    EXPECT_EQ(terminated, 2);
}

TEST_F(WindowFlow, TheGuidePictureSavesTheImpressionWithoutShowingTheEditor)
{
    WindowTable &t = start();
    const QString saved = QDir(test::dataDir()).filePath(QStringLiteral("inei"));
    // The chosen name has no ending; the picture is looked for below with ".png" added by the
    // program.
    Dialogs::saveFile() = [saved](QWidget *, const QString &) { return saved; };
    NeverBlank watch;
    for (QWidget *w : QApplication::topLevelWidgets())
        w->installEventFilter(&watch);
    guide(t)->saveImpression();
    const QImage img = loadImageFile(saved + QStringLiteral(".png"));
    ASSERT_EQ(img.size(), QSize(210, 210));
    // Converted first, because a PNG may load in another pixel format and QImage does not treat
    // images of different formats as equal.
    EXPECT_EQ(img.convertToFormat(QImage::Format_ARGB32), impressionImage(t.workspace().impressionShown()));
    EXPECT_EQ(visible(), QList<QWidget *>{guide(t)});
    EXPECT_FALSE(watch.blank);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WindowFlow, NameEntryOkMakesTheDesignInTheEditor)
{
    WindowTable &t = start();
    // The size is set before the name is entered, and the finished design must keep it: 13.5 gives
    // the side of 310 checked below.
    test::findControl<QComboBox>(editor(t), "ComboBox2")->setCurrentIndex(3); // 13.5, from the name panel's size list
    test::findControl<QPushButton>(guide(t), "Button2")->click();
    auto *entry = t.find<NameEntryWindow>();
    ASSERT_EQ(visible(), QList<QWidget *>{entry});
    EXPECT_EQ(test::findControl<QLabel>(entry, "Label1")->text(), QStringLiteral("姓"));
    test::findControl<QLineEdit>(entry, "Edit1")->setText(QStringLiteral("山田"));
    test::findControl<QLineEdit>(entry, "Edit2")->setText(QStringLiteral("太郎"));
    test::findControl<QPushButton>(entry, "Button1")->click();
    EXPECT_EQ(visible(), QList<QWidget *>{editor(t)});
    EXPECT_EQ(messages, QStringList{QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。")});
    EXPECT_EQ(t.workspace().document().side(), 310);
    EXPECT_EQ(test::findControl<QLineEdit>(editor(t), "Edit1")->text(), QStringLiteral("山田"));
    // With no shop set up by the test, the workspace uses the local server.
    EXPECT_TRUE(t.workspace().shop().usesLocalServer());
}
