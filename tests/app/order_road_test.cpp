#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSettings>

#include "app/guide_window.h"
#include "app/window_table.h"
#include "editor/editor_window.h"
#include "shop/order_page.h"
#include "shop/shop_endpoint.h"
#include "shop/ui/material_window.h"
#include "shop/ui/order_browser_window.h"
#include "shop/ui/shop_browser.h"
#include "shop/ui/shop_ui_support.h"
#include "ui_common/dialogs.h"
#include "ui_support.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

// Counts the browser's finished loads.
struct Loads {
    explicit Loads(ShopBrowser *b)
    {
        QObject::connect(b, &ShopBrowser::pageLoaded, b, [this](bool ok) { (ok ? good : bad) += 1; });
    }
    int good = 0, bad = 0;
};


// The whole program's windows against the local shop, with the message
// boxes recorded and the yes/no questions answered by `answer`.
class OrderRoad : public testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
        Dialogs::question() = [this](QWidget *, const QString &text) {
            questions << text;
            return answer;
        };
        // The check's question before a program or an order: go on.
        Dialogs::choice() = [](QWidget *, const QString &, const QStringList &) { return 0; };
        table = std::make_unique<WindowTable>();
        table->terminate = [] {};
        test::keepBrowserStorageForTheRun();
        table->start();
    }
    void TearDown() override
    {
        table.reset();
    }

    QStringList messages, questions;
    bool answer = false;
    std::unique_ptr<WindowTable> table;
};

} // namespace

// From the guide: a material with the shop's prices, the order mode, the
// order page sent by the browser, and the cart, all against the local shop.
TEST_F(OrderRoad, FromTheGuideToTheCart)
{
    WindowTable &t = *table;
    auto *guide = t.find<GuideWindow>();
    auto *material = t.find<MaterialWindow>();
    auto *editor = t.find<EditorWindow>();
    auto *browser = t.find<OrderBrowserWindow>();
    SealDocument &doc = t.workspace().document();
    // Starting the program starts no browser.
    EXPECT_FALSE(test::findControl<ShopBrowser>(material, "WebBrowser1")->engineStarted());
    EXPECT_FALSE(test::findControl<ShopBrowser>(browser, "WebBrowser1")->engineStarted());

    // "1b.印材サイズを決める": the shop's list, a tsuge 13.5 mm, "閉じる".
    test::findControl<QPushButton>(guide, "Button1")->click();
    ASSERT_TRUE(material->isVisible());
    test::findControl<QPushButton>(material, "Button2")->click();
    int tsuge = -1;
    for (int i = 0; i < material->offers().size(); ++i)
        if (material->offers().at(i).sozai == QStringLiteral("tsuge") &&
            material->offers().at(i).size == QStringLiteral("13.5"))
            tsuge = i;
    ASSERT_GE(tsuge, 0);
    test::findControl<QComboBox>(material, "ComboBox1")->setCurrentIndex(tsuge);
    test::findControl<QPushButton>(material, "Button1")->click();
    EXPECT_TRUE(guide->isVisible());
    EXPECT_FALSE(material->isVisible());
    EXPECT_EQ(messages, QStringList{QStringLiteral("画像サイズを10.5mmから13.5mmに変更しました。")});
    EXPECT_EQ(test::findControl<QComboBox>(editor, "ComboBox2")->currentText(), QStringLiteral("13.5"));
    ASSERT_EQ(doc.side(), 310);
    for (int i = 60; i < 250; ++i)
        doc.design.strokes.at(i, 155) = doc.design.strokes.at(155, i) = 1;
    doc.design.render();
    t.workspace().designEdited();

    // "5.データをアップロードし、彫刻を申し込む": the impression and the warning.
    messages.clear();
    test::findControl<QPushButton>(guide, "Button7")->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(guide->isVisible());
    EXPECT_TRUE(editor->session().previewShown());
    EXPECT_TRUE(test::findControl<QPushButton>(editor, "Button58")->isVisible());
    ASSERT_EQ(messages.size(), 1);

    // "彫刻申込": the order page in the browser window.
    Loads loads(test::findControl<ShopBrowser>(browser, "WebBrowser1"));
    test::findControl<QPushButton>(editor, "Button58")->click();
    EXPECT_TRUE(browser->isVisible());
    EXPECT_FALSE(editor->isVisible());
    ASSERT_TRUE(test::waitFor([&] { return loads.good + loads.bad == 1; }));
    ASSERT_EQ(loads.good, 1) << test::findControl<ShopBrowser>(browser, "WebBrowser1")->problem().toStdString();
    ShopBrowser *view = test::findControl<ShopBrowser>(browser, "WebBrowser1");
    EXPECT_EQ(view->title(), QStringLiteral("版下データの転送"));
    EXPECT_TRUE(test::pageHtml(view).contains(QStringLiteral("<option value=\"tsuge\" selected=\"\">")));
    // Beside the shop's form, the impression of what is ordered.
    const QImage impression = t.workspace().impression();
    ASSERT_FALSE(browser->shownDesign().isNull());
    EXPECT_EQ(browser->shownDesign().convertToFormat(QImage::Format_RGB32),
              impression.scaled(browser->shownDesign().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32));

    // "データ送信"
    view->runJavaScript(QStringLiteral("document.querySelector('input[type=submit]').click()"));
    ASSERT_TRUE(test::waitFor([&] { return loads.good + loads.bad == 2; }));
    EXPECT_EQ(view->title(), QStringLiteral("ご注文の受付"));
    const QDir orders(defaultOrdersDir());
    const QStringList stored = orders.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(QImage(orders.filePath(stored.first())).convertToFormat(QImage::Format_ARGB32), doc.design.bitmap);
    QFile record(orders.filePath(QString(stored.first()).replace(QStringLiteral(".png"), QStringLiteral(".txt"))));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray fields = record.readAll();
    EXPECT_TRUE(fields.contains("sozai=tsuge\nsize=13.5\n")) << fields.toStdString();

    // "閉じる", then "6.ショッピングカートを確認する".
    test::findControl<QPushButton>(browser, "Button1")->click();
    EXPECT_TRUE(guide->isVisible());
    test::findControl<QPushButton>(guide, "Button9")->click();
    EXPECT_TRUE(browser->isVisible());
    ASSERT_TRUE(test::waitFor([&] { return loads.good + loads.bad == 3; }));
    EXPECT_EQ(view->title(), QStringLiteral("ショッピングカート"));
    EXPECT_TRUE(test::pageHtml(view).contains(QString(stored.first()).chopped(4)));
}

// A fresh design is the material and its frame only: ordering it asks
// first, and "いいえ" (the default) orders nothing.
TEST_F(OrderRoad, ABlankDesignAsksBeforeTheOrder)
{
    WindowTable &t = *table;
    auto *guide = t.find<GuideWindow>();
    auto *editor = t.find<EditorWindow>();
    auto *browser = t.find<OrderBrowserWindow>();

    test::findControl<QPushButton>(guide, "Button7")->click();
    test::findControl<QPushButton>(editor, "Button58")->click();
    EXPECT_EQ(questions, QStringList{QStringLiteral("図案が空です。このまま注文しますか？")});
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(browser->isVisible());
    EXPECT_FALSE(QFile::exists(orderPagePath()));
    EXPECT_FALSE(test::findControl<ShopBrowser>(browser, "WebBrowser1")->engineStarted());

    // "はい": the blank seal is ordered as asked, and shown as it is.
    answer = true;
    Loads loads(test::findControl<ShopBrowser>(browser, "WebBrowser1"));
    t.showEditorForOrder(editor);
    test::findControl<QPushButton>(editor, "Button58")->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(QFile::exists(orderPagePath()));
    EXPECT_FALSE(browser->shownDesign().isNull());
    ASSERT_TRUE(test::waitFor([&] { return loads.good + loads.bad == 1; }));
    EXPECT_EQ(loads.good, 1) << test::findControl<ShopBrowser>(browser, "WebBrowser1")->problem().toStdString();
}
