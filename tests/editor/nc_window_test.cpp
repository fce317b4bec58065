/*
 * Drives the editor's NC settings panel through its widgets and checks what a press of its button
 * leaves behind: the file in the data folder, the program held by the workspace, the recorded
 * messages and the navigator's calls. Making code for the machine hides the editor and moves on,
 * while saving code keeps it open. For the cutter and the laser, the same design and settings also
 * go through the command line, and both outputs must agree byte for byte. Other tests cover
 * rejected diameters, a folder that cannot be made, the preview, the material's diameter and the
 * panel's captions.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/settings_store.h"
#include "editor/canvas_widget.h"
#include "editor/editor_window.h"
#include "document/material_size.h"
#include "editor/nc_settings_panel.h"
#include "nc/nc_program.h"
#include "nc/preview.h"
#include "shapes/frames.h"
#include "document/design_file.h"
#include "test_support.h"
#include "ui_common/dialogs.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using hanko::test::findControl;

namespace {

// Dialogs are replaced by hooks before the workspace and the editor are built, so a message raised
// during construction is recorded as well and no test waits for a user.
class NcWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Text and icon are stored in step, so messages[i] and icons[i] belong to the same dialog.
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon icon, const QString &text) {
            messages << text;
            icons.push_back(icon);
        };
        // The check's question before a program or an order: go on.
        Dialogs::choice() = [](QWidget *, const QString &, const QStringList &) { return 0; };
        workspace = std::make_unique<Workspace>();
        editor = std::make_unique<EditorWindow>(*workspace, navigator);
        workspace->loadStartupDesign();
        // Found inside the editor, which owns it; the pointer is valid only until editor.reset().
        panel = findControl<NcSettingsPanel>(editor.get(), "Panel26");
    }
    void TearDown() override
    {
        editor.reset();
        workspace.reset();
    }

    // Opens a design file through the editor's open command.
    void open(const QString &path)
    {
        // The hook answers the file dialog with this path, so the design passes through the same
        // command a user would run.
        Dialogs::openFile() = [path](QWidget *, const QString &) { return path; };
        editor->openDesign();
    }

    // Writes a 10 mm design to d.png in the data folder and returns its path. A later call
    // overwrites the file, so open one design before making the next.
    QString designFile(bool frame)
    {
        SealDocument doc;
        test::makeEmpty(doc, QStringLiteral("10"));
        // The empty design starts with its frame, so one toggle of the white style takes it away.
        if (!frame)
            toggleFrameStyle(doc.design, FrameStyle::White);
        // Integer division makes blocks 7 wide and 5 high, with every third diagonal left empty.
        // At y = 100, x = 90 gives 12 + 20 = 32, remainder 2, so it is set; x = 91 gives 33,
        // remainder 0, so it stays empty.
        for (int x = 90; x < 150; ++x)
            for (int y = 100; y < 125; ++y)
                doc.design.strokes.at(x, y) = (x / 7 + y / 5) % 3 != 0;
        // Brings the bitmap up to date with the strokes just set, since the bitmap is what gets
        // saved.
        doc.design.render();
        const QString path = QDir(test::dataDir()).filePath(QStringLiteral("d.png"));
        writeImageAtomically(doc.design.bitmap, path);
        return path;
    }

    // A file that cannot be opened reads as empty, so a missing file shows up as a failed
    // comparison with the expected bytes.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<Workspace> workspace;
    test::RecordingNavigator navigator;
    // Declared after the workspace and the navigator it was built on, so it is also destroyed
    // before them.
    std::unique_ptr<EditorWindow> editor;
    NcSettingsPanel *panel = nullptr;
    QStringList messages;
    std::vector<QMessageBox::Icon> icons;
};

} // namespace

TEST_F(NcWindow, PanelHasThePanelItemsAndDefaults)
{
    EXPECT_EQ(panel->objectName(), QStringLiteral("Panel26"));
    // The panel's defaults, with the diameter of the design's material.
    NcSettings expected;
    // Only the diameter depends on the design; every other field is compared with NcSettings' own
    // default.
    expected.diameter = *diameterOfMaterial(workspace->materialItem());
    EXPECT_EQ(panel->settings(), expected);
    EXPECT_EQ(findControl<QPushButton>(panel, "Button72")->text(), QStringLiteral("コード作成"));
    EXPECT_EQ(findControl<QComboBox>(panel, "ComboBox12")->count(), 8);
    EXPECT_EQ(findControl<QComboBox>(panel, "ComboBox10")->itemText(7), QStringLiteral("500"));
    for (const char *name : {"Edit3", "ComboBox6", "ComboBox7", "ComboBox8", "ComboBox9", "ComboBox10",
                             "ComboBox11", "ComboBox12", "CheckBox2", "CheckBox3", "Button72"})
        EXPECT_NE(editor->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(panel->isHidden());
    // One button serves both purposes: the way the panel is opened decides its caption and what a
    // press does.
    editor->showSettingsForSaving();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(findControl<QPushButton>(panel, "Button72")->text(), QStringLiteral("コード保存"));
    editor->showSettingsForMachine();
    EXPECT_EQ(findControl<QPushButton>(panel, "Button72")->text(), QStringLiteral("コード作成"));
}

TEST_F(NcWindow, MakeCodeWritesTheFileAndHandsOverLikeTheCommandLine)
{
    for (bool frame : {true, false}) {
        const QString design = designFile(frame);
        // Opening a design refills the diameter field from its material, so 10.5 has to be typed
        // afterwards.
        open(design);
        editor->show();
        editor->showSettingsForMachine();
        findControl<QLineEdit>(panel, "Edit3")->setText(QStringLiteral("10.5"));
        findControl<QComboBox>(panel, "ComboBox12")->setCurrentText(QStringLiteral("135"));
        findControl<QComboBox>(panel, "ComboBox7")->setCurrentText(QStringLiteral("0.5"));
        findControl<QComboBox>(panel, "ComboBox8")->setCurrentText(QStringLiteral("100"));
        findControl<QCheckBox>(panel, "CheckBox2")->setChecked(true);
        findControl<QCheckBox>(panel, "CheckBox3")->setChecked(frame);
        // Drops anything reported while opening, so the comparison below sees only what the press
        // caused.
        messages.clear();
        findControl<QPushButton>(panel, "Button72")->click();

        const QString path = QDir(test::dataDir()).filePath(QStringLiteral("tyokokudata.nc"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("NCCode:") + path});
        const QByteArray written = readFile(path);
        EXPECT_EQ(written, ncFileBytes(workspace->program()));
        EXPECT_TRUE(panel->isHidden());
        EXPECT_TRUE(editor->isHidden());
        // A successful press hands the typed diameter to the machine window, not the design's own
        // 10.
        EXPECT_EQ(navigator.calls.value(0), QStringLiteral("showMachine:10.5"));
        EXPECT_EQ(workspace->programSettings().diameter, QStringLiteral("10.5"));
        EXPECT_EQ(findControl<QLineEdit>(panel, "Edit3")->text(), QStringLiteral("10.5"));

        // Each option mirrors a widget set above: ComboBox12 is the angle, ComboBox7 the main
        // depth, ComboBox8 the contour feed, CheckBox2 reciprocate and CheckBox3 mirror. What is
        // left out relies on the panel and the command line having equal defaults.
        QStringList args = {"nc", design, "--diameter", "10.5", "--angle", "135", "--depth-main", "0.5",
                            "--feed-contour", "100", "--reciprocate"};
        if (frame)
            args << QStringLiteral("--mirror");
        QByteArray out, err;
        ASSERT_EQ(test::runHanko(args, &out, &err), 0) << err.toStdString();
        EXPECT_EQ(out, written) << (frame ? "framed" : "frameless");
        // Two empty outputs would also be equal, so this makes sure that something is really
        // engraved.
        EXPECT_GT(written.count("(1honbori-1)"), 0);
        // The second pass reads value(0) again, which must be its own call and not the first
        // pass's.
        navigator.calls.clear();
    }
}

TEST_F(NcWindow, TheLaserMakesTheLaserProgramLikeTheCommandLineAndIsRemembered)
{
    const QString design = designFile(true);
    open(design);
    editor->show();
    editor->showSettingsForMachine();
    auto *kind = findControl<QComboBox>(panel, "MachineKindBox");
    EXPECT_TRUE(findControl<QComboBox>(panel, "ComboBox7")->isEnabled());
    kind->setCurrentIndex(1);
    EXPECT_FALSE(findControl<QComboBox>(panel, "ComboBox7")->isEnabled()); // a depth is the cutter's
    findControl<QLineEdit>(panel, "Edit3")->setText(QStringLiteral("10.5"));
    // Index 1 corresponds to --stamp below, and index 1 of the passes box is the entry "2".
    findControl<QComboBox>(panel, "LaserKindBox")->setCurrentIndex(1);
    findControl<QDoubleSpinBox>(panel, "LaserPowerBox")->setValue(60);
    findControl<QDoubleSpinBox>(panel, "LaserFeedBox")->setValue(1500);
    findControl<QComboBox>(panel, "LaserPassesBox")->setCurrentIndex(1);
    messages.clear();
    findControl<QPushButton>(panel, "Button72")->click();
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("tyokokudata.nc"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("NCCode:") + path});
    const QByteArray written = readFile(path);
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"laser", design, "--diameter", "10.5", "--stamp", "--power", "60", "--feed", "1500",
                              "--passes", "2"},
                             &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out, written);
    // Agreement alone could hide both sides making the cutter's program; this marker shows it is
    // the laser's.
    EXPECT_TRUE(written.contains("M4"));
    // The next start offers the laser again.
    EditorWindow again(*workspace, navigator);
    EXPECT_EQ(findControl<QComboBox>(&again, "MachineKindBox")->currentIndex(), 1);
    EXPECT_EQ(findControl<QComboBox>(&again, "LaserKindBox")->currentIndex(), 1);
    EXPECT_EQ(findControl<QDoubleSpinBox>(&again, "LaserPowerBox")->value(), 60);
    EXPECT_EQ(findControl<QDoubleSpinBox>(&again, "LaserFeedBox")->value(), 1500);
    EXPECT_EQ(findControl<QComboBox>(&again, "LaserPassesBox")->currentText(), QStringLiteral("2"));
    // Puts the stored machine kind back to the cutter, so the laser is not offered to a window
    // built later on these settings.
    workspace->settings().setValue(setting::machineKind, QStringLiteral("spindle"));
}

TEST_F(NcWindow, SaveCodeWritesTheMountingFileOnce)
{
    editor->show();
    editor->showSettingsForSaving();
    findControl<QPushButton>(panel, "Button72")->click();
    const QDir dir(test::dataDir());
    // The order matters: the engraving program comes first and the mounting program second, which
    // is why the workspace holds the mounting one afterwards.
    EXPECT_EQ(messages, QStringList({QStringLiteral("NCCode:") + dir.filePath(QStringLiteral("tyokokudata.nc")),
                                     QStringLiteral("inzaiset:") + dir.filePath(QStringLiteral("inzaiset.nc"))}));
    // Exact bytes: every line, including the last, ends in CR LF.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("inzaiset.nc"))),
              QByteArray("$H\r\nG92 X-20.0 Y-20.0 Z2.0\r\nG0X0Y0\r\nG0Z0\r\n"));
    EXPECT_EQ(workspace->program(), inzaisetProgram());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(navigator.calls.isEmpty());

    // Again: the mounting file exists, only the program is written.
    messages.clear();
    // Removed so that its presence after the second press proves a new write.
    QFile::remove(dir.filePath(QStringLiteral("tyokokudata.nc")));
    editor->showSettingsForSaving();
    findControl<QPushButton>(panel, "Button72")->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("tyokokudata.nc"))));
    // With no mounting file to write, the engraving program stays the current one, unlike after
    // the first press.
    EXPECT_TRUE(workspace->program().startsWith(QStringLiteral("S850")));
}

TEST_F(NcWindow, BadDiameterKeepsThePanelAndWritesNothing)
{
    editor->show();
    editor->showSettingsForMachine();
    findControl<QLineEdit>(panel, "Edit3")->setText(QStringLiteral("10"));
    findControl<QPushButton>(panel, "Button72")->click(); // a program made before the bad diameters
    // Kept as the reference: a rejected diameter must leave this earlier program untouched, not
    // clear it.
    const QStringList previous = workspace->program();
    ASSERT_FALSE(previous.isEmpty());
    // The successful press above hid both the editor and the panel, so they are opened again.
    editor->show();
    editor->showSettingsForMachine();
    QFile::remove(QDir(test::dataDir()).filePath(QStringLiteral("tyokokudata.nc")));
    // Not a number, empty, zero and negative: a diameter must be a number above zero.
    for (const char *text : {"abc", "", "0", "-10"}) {
        messages.clear();
        icons.clear();
        findControl<QLineEdit>(panel, "Edit3")->setText(QString::fromLatin1(text));
        findControl<QPushButton>(panel, "Button72")->click();
        // Stops here unless there is exactly one message, since the lines below index messages[0]
        // and icons[0].
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("印材直径")));
        // The rejected text is quoted as typed, so the empty case must show a bare pair of quotes.
        EXPECT_TRUE(messages[0].contains(QLatin1Char('"') + QString::fromLatin1(text) + QLatin1Char('"')));
        EXPECT_EQ(icons[0], QMessageBox::Warning);
        EXPECT_FALSE(panel->isHidden());
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(workspace->program(), previous);
        EXPECT_FALSE(QFile::exists(QDir(test::dataDir()).filePath(QStringLiteral("tyokokudata.nc"))));
    }
}

TEST_F(NcWindow, UnwritableFolderShowsTheErrorAndStaysInTheEditor)
{
    // A folder that cannot be made, even by root: one inside a file.
    QFile blocker(QDir(test::dataDir()).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString gone = QDir(blocker.fileName()).filePath(QStringLiteral("gone"));
    // Changed after the editor was built, and the message must still name the new folder, so the
    // path has to be looked up at the time of the press.
    qputenv("HANKO_DATA_DIR", gone.toLocal8Bit());
    editor->show();
    editor->showSettingsForMachine();
    findControl<QPushButton>(panel, "Button72")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(gone))) << messages[0].toStdString();
    EXPECT_EQ(icons[0], QMessageBox::Critical);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(navigator.calls.isEmpty());
    // The workspace started without a program, so a failed write must not leave one that was never
    // saved.
    EXPECT_TRUE(workspace->program().isEmpty());
}

TEST_F(NcWindow, PreviewCommandsAndCanvas)
{
    // A reference to the live session, so the checks below follow each toggle.
    const EditorSession &session = editor->session();
    editor->show();
    EXPECT_FALSE(session.previewShown());
    editor->togglePreview();
    EXPECT_TRUE(session.previewShown());
    // A QImage's cache key changes when its content is replaced or modified, so comparing keys
    // detects a new rendering without comparing pixels.
    const qint64 before = workspace->impressionShown().cacheKey();
    // grab() paints at once, without waiting for the event loop; toggling the preview alone is not
    // what is relied on to render.
    editor->canvas()->grab(); // a paint in preview mode renders the impression
    const QImage &impression = workspace->impressionShown();
    EXPECT_NE(impression.cacheKey(), before);
    EXPECT_EQ(rowOf(impression, 125)[125], kImpressionPaper); // the empty framed face is cut
    EXPECT_EQ(rowOf(impression, 21)[125], kImpressionInk);    // the frame prints
    editor->togglePreview();
    EXPECT_FALSE(session.previewShown());
    editor->togglePreviewFitted();
    EXPECT_TRUE(session.previewShown());
    // The fitted variant also sets the zoom to its first step, besides turning the preview on.
    EXPECT_EQ(editor->zoom().index(), 0);
    editor->togglePreviewFitted();
    EXPECT_FALSE(session.previewShown());
}

TEST_F(NcWindow, ClosingTheEditorRendersTheImpression)
{
    editor->show();
    const qint64 before = workspace->impressionShown().cacheKey();
    editor->finishEditing(); // plain editing: render, back to the guide
    // No canvas is painted explicitly here: closing has to render the impression itself, even if
    // the preview was never opened.
    EXPECT_NE(workspace->impressionShown().cacheKey(), before);
    EXPECT_EQ(rowOf(workspace->impressionShown(), 21)[125], kImpressionInk);
    EXPECT_TRUE(editor->isHidden());
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showGuide")});

    // In preview mode "閉じる" only leaves the preview.
    editor->show();
    editor->togglePreview();
    editor->finishEditing();
    EXPECT_FALSE(editor->session().previewShown());
    EXPECT_TRUE(editor->isVisible());
    // Still the single showGuide from the first half, so leaving the preview did not navigate.
    EXPECT_EQ(navigator.calls.size(), 1);
}

TEST_F(NcWindow, DiameterFollowsTheDesignsMaterialSize)
{
    const struct {
        const char *item;
        const char *diameter;
    } rows[] = {{"15", "15"}, {"13.5", "13.5"}, {"角24", "24"}, {"角10.5", "10.5"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.item);
        // Changing the material in the workspace is enough to refill the field. Square sizes drop
        // their prefix, so 角10.5 gives 10.5.
        workspace->setMaterialIndex(materialItemIndex(QString::fromUtf8(r.item)));
        EXPECT_EQ(findControl<QLineEdit>(panel, "Edit3")->text(), QString::fromUtf8(r.diameter));
    }
    // The user may still type any value; it stays until the design's size changes again.
    findControl<QLineEdit>(panel, "Edit3")->setText(QStringLiteral("23.7"));
    EXPECT_EQ(panel->settings().diameter, QStringLiteral("23.7"));
    // The new design's size replaces the typed 23.7.
    open(designFile(false)); // a 10 mm design
    EXPECT_EQ(workspace->materialItem(), QStringLiteral("10"));
    EXPECT_EQ(findControl<QLineEdit>(panel, "Edit3")->text(), QStringLiteral("10"));
}

// Boxes side by side in one row say which pass they set and in what unit.
TEST(NcSettingsPanelWords, EveryBoxHasItsCaptionAndUnit)
{
    NcSettingsPanel panel(nullptr);
    // An empty caption means the box stands with its unit alone, as the angle does.
    const struct {
        const char *box, *caption, *unit;
    } boxes[] = {
        {"ComboBox6", "輪郭", "mm"},       {"ComboBox7", "本彫り", "mm"},     {"ComboBox8", "輪郭", "mm/min"},
        {"ComboBox9", "本彫り", "mm/min"}, {"ComboBox10", "戻り", "mm/min"}, {"ComboBox12", "", "°"},
    };
    const QList<QLabel *> labels = panel.findChildren<QLabel *>();
    for (const auto &b : boxes) {
        auto *box = test::findControl<QComboBox>(&panel, b.box);
        QStringList beside; // the texts in the box's own cell, the caption first
        // A cell is recognised by the shared parent widget. The texts keep the order of
        // findChildren, so the caption label has to come before the unit.
        for (QLabel *l : labels)
            if (l->parentWidget() == box->parentWidget())
                beside << l->text();
        const QString caption = QString::fromUtf8(b.caption), unit = QString::fromUtf8(b.unit);
        EXPECT_EQ(beside, caption.isEmpty() ? QStringList{unit} : QStringList({caption, unit})) << b.box;
        if (!caption.isEmpty()) {
            // A label knows its buddy but the box does not know its label, so all labels are
            // searched for the one pointing here.
            QLabel *buddyOf = nullptr;
            for (QLabel *l : labels)
                if (l->buddy() == box)
                    buddyOf = l;
            ASSERT_NE(buddyOf, nullptr) << b.box;
            EXPECT_EQ(buddyOf->text(), caption) << b.box;
        }
        // A screen reader announces this name, so the unit must be part of it even where no
        // caption is shown.
        EXPECT_TRUE(box->accessibleName().endsWith(unit)) << b.box;
    }
}
