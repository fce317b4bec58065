/*
 * Takes the editor through order mode against a local ShopServer. The fixture starts the server,
 * answers the choice dialog and gives the editor a design with a stroke; a test then enters the
 * mode and leaves it by closing or by ordering. Results are read from the recorded messages, the
 * recorded navigator calls and the order page on disk. The last test uses its own workspace with
 * an unreachable address and expects neither navigation nor a page.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>

#include "editor/editor_window.h"
#include "shop/order_page.h"
#include "shop/shop_catalogue.h"
#include "shop/shop_server.h"
#include "test_support.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using hanko::test::findControl;

namespace {

const QString kWarning =
    QStringLiteral("彫刻の際、細い線は切れてしまう場合があります。よろしければ彫刻申込ボタンを押してください");

// A stroke, so that the order is not of a blank seal (which asks first).
void drawStroke(Workspace &ws)
{
    for (int i = 60; i < 190; ++i)
        ws.document().design.strokes.at(i, 125) = 1;
    ws.document().design.render();
}

class OrderMode : public testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so baseUrl() is asked for after this. On
        // failure SetUp returns here and the test body is skipped, but TearDown still runs; its
        // reset() calls do nothing on empty pointers.
        ASSERT_TRUE(server.listen(0));
        // The check's question before the order: go on.
        Dialogs::choice() = [](QWidget *, const QString &, const QStringList &) { return 0; };
        workspace = std::make_unique<Workspace>(ShopAddresses{server.baseUrl(), server.baseUrl()});
        editor = std::make_unique<EditorWindow>(*workspace, navigator);
        workspace->loadStartupDesign();
        drawStroke(*workspace);
    }
    void TearDown() override
    {
        // The editor was built on *workspace, so it goes first. The choice hook is shared between
        // tests, hence the restore at the end.
        editor.reset();
        workspace.reset();
        Dialogs::restoreDefaults();
    }
    QByteArray page() const
    {
        QFile f(orderPagePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ShopServer server{QDir(test::dataDir()).filePath(QStringLiteral("orders"))};
    test::RecordingNavigator navigator;
    test::RecordedMessages messages;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<EditorWindow> editor;
};

} // namespace

TEST_F(OrderMode, ShowsTheImpressionWithTheWarningAndCloseLeavesIt)
{
    editor->show();
    editor->enterOrderMode();
    EXPECT_TRUE(editor->session().previewShown());
    EXPECT_TRUE(findControl<QPushButton>(editor.get(), "Button58")->isVisible());
    EXPECT_EQ(findControl<QPushButton>(editor.get(), "Button58")->text(), QStringLiteral("彫刻申込"));
    EXPECT_EQ(messages.texts, QStringList{kWarning});
    findControl<QPushButton>(editor.get(), "Button16")->click(); // "閉じる"
    EXPECT_FALSE(findControl<QPushButton>(editor.get(), "Button58")->isVisible());
    EXPECT_FALSE(editor->session().previewShown());
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showGuide")});
    EXPECT_FALSE(QFile::exists(orderPagePath()));
}

TEST_F(OrderMode, TheOrderButtonWritesThePageAndHandsItToTheBrowser)
{
    workspace->orderMaterialCode = QStringLiteral("tsuge");
    editor->show();
    editor->enterOrderMode();
    // Leaves a stale page in place: if the click did not write the file, or appended to it, the
    // page would not start with the HTML header expected below.
    writeOrderPage("an older order page", orderPagePath());
    findControl<QPushButton>(editor.get(), "Button58")->click();
    EXPECT_FALSE(findControl<QPushButton>(editor.get(), "Button58")->isVisible());
    EXPECT_FALSE(editor->session().previewShown());
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showOrderPage:") + orderPagePath()});
    const QByteArray html = page();
    EXPECT_TRUE(html.startsWith("<HTML>\r\n<head>\r\n"));
    EXPECT_TRUE(html.contains("<option value=\"tsuge\" selected>")) << html.left(2000).toStdString();
    EXPECT_TRUE(html.contains("<input type=\"hidden\" name=\"size\" value=\"10.5\">"));
    // One string for three fields, so their order and the CRLF between them are checked as well.
    // The expected txt is computed from the live design, which must stay unchanged between the
    // click and this line.
    EXPECT_TRUE(html.contains("<input type=\"hidden\" name=\"width\" value=\"250\">\r\n"
                              "<input type=\"hidden\" name=\"height\" value=\"250\">\r\n"
                              "<input type=\"hidden\" name=\"txt\" value=\"" +
                              designAsText(workspace->document().design) + "\">\r\n"));

    // The menu's "彫刻申込" builds it again, without a material: the shop's form chooses.
    workspace->orderMaterialCode.clear();
    auto *menuItem = editor->findChild<QAction *>(QStringLiteral("MenuItem24"));
    ASSERT_NE(menuItem, nullptr);
    EXPECT_EQ(menuItem->text(), QStringLiteral("彫刻申込"));
    // Order mode ended with the first order, so this one starts from normal editing. The navigator
    // keeps its earlier call, hence two.
    menuItem->trigger();
    EXPECT_EQ(navigator.calls.size(), 2);
    EXPECT_FALSE(page().contains(" selected>"));
}

TEST_F(OrderMode, AShopThatCannotBeReachedLeavesTheEditorInFront)
{
    const QString dead = test::deadShopAddress();
    Workspace offline(ShopAddresses{dead, dead});
    EditorWindow e(offline, navigator);
    offline.loadStartupDesign();
    drawStroke(offline);
    e.show();
    e.enterOrderMode();
    findControl<QPushButton>(&e, "Button58")->click();
    // First the warning on entering the mode, then the failed connection. ASSERT, because at(1)
    // below needs the second entry.
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts.at(1).startsWith(QStringLiteral("ショップに接続できませんでした")))
        << messages.texts.at(1).toStdString();
    EXPECT_TRUE(navigator.calls.isEmpty());
    EXPECT_TRUE(e.isVisible());
    EXPECT_FALSE(findControl<QPushButton>(&e, "Button58")->isVisible()); // the order mode was left
    EXPECT_FALSE(QFile::exists(orderPagePath()));
}
