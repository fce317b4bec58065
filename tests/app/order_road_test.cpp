#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/guide_window.h"
#include "app/window_table.h"
#include "editor/editor_window.h"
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


} // namespace

// From the guide: a material with the shop's prices, the order mode, the
// order page sent by the browser, and the cart, all against the local shop.
TEST(OrderRoad, FromTheGuideToTheCart)
{
    QStringList messages;
    Dialogs::message() = [&](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
    WindowTable t;
    t.terminate = [] {};
    test::keepBrowserStorageForTheRun();
    t.start();
    auto *guide = t.find<GuideWindow>();
    auto *material = t.find<MaterialWindow>();
    auto *editor = t.find<EditorWindow>();
    auto *browser = t.find<OrderBrowserWindow>();
    SealDocument &doc = t.workspace().document();
    // Starting the program starts no browser.
    EXPECT_EQ(material->WebBrowser1->view(), nullptr);
    EXPECT_EQ(browser->WebBrowser1->view(), nullptr);

    // "1b.印材サイズを決める": the shop's list, a tsuge 13.5 mm, "閉じる".
    test::findControl<QPushButton>(guide, "Button1")->click();
    ASSERT_TRUE(material->isVisible());
    material->Button2->click();
    int tsuge = -1;
    for (int i = 0; i < material->offers().size(); ++i)
        if (material->offers().at(i).sozai == QStringLiteral("tsuge") &&
            material->offers().at(i).size == QStringLiteral("13.5"))
            tsuge = i;
    ASSERT_GE(tsuge, 10);
    material->ComboBox1->setCurrentIndex(tsuge);
    material->Button1->click();
    EXPECT_TRUE(guide->isVisible());
    EXPECT_FALSE(material->isVisible());
    EXPECT_EQ(messages, QStringList{QStringLiteral("画像サイズを250から310に変更しました。")});
    EXPECT_EQ(test::findControl<QComboBox>(editor, "ComboBox2")->currentText(), QStringLiteral("13.5"));
    ASSERT_EQ(doc.side(), 310);
    for (int i = 60; i < 250; ++i)
        doc.BmpAry1.at(i, 155) = doc.BmpAry1.at(155, i) = 1;
    doc.renderDesign();
    t.workspace().designEdited();

    // "5.データをアップロードし、彫刻を申し込む": the impression and the warning.
    messages.clear();
    test::findControl<QPushButton>(guide, "Button7")->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(guide->isVisible());
    EXPECT_TRUE(doc.previewmode);
    EXPECT_TRUE(test::findControl<QPushButton>(editor, "Button58")->isVisible());
    ASSERT_EQ(messages.size(), 1);

    // "彫刻申込": the order page in the browser window.
    Loads loads(browser->WebBrowser1);
    test::findControl<QPushButton>(editor, "Button58")->click();
    EXPECT_TRUE(browser->isVisible());
    EXPECT_FALSE(editor->isVisible());
    ASSERT_TRUE(test::waitFor([&] { return loads.good + loads.bad == 1; }));
    ASSERT_EQ(loads.good, 1) << browser->WebBrowser1->problem().toStdString();
    QWebEngineView *view = browser->WebBrowser1->view();
    EXPECT_EQ(view->title(), QStringLiteral("版下データの転送"));
    EXPECT_TRUE(test::pageHtml(view).contains(QStringLiteral("<option value=\"tsuge\" selected=\"\">")));

    // "データ送信"
    view->page()->runJavaScript(QStringLiteral("document.querySelector('input[type=submit]').click()"));
    ASSERT_TRUE(test::waitFor([&] { return loads.good + loads.bad == 2; }));
    EXPECT_EQ(view->title(), QStringLiteral("ご注文の受付"));
    const QDir orders(defaultOrdersDir());
    const QStringList stored = orders.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(QImage(orders.filePath(stored.first())).convertToFormat(QImage::Format_ARGB32), doc.bmp1);
    QFile record(orders.filePath(QString(stored.first()).replace(QStringLiteral(".png"), QStringLiteral(".txt"))));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray fields = record.readAll();
    EXPECT_TRUE(fields.contains("sozai=tsuge\nsize=13.5\n")) << fields.toStdString();

    // "閉じる", then "6.ショッピングカートを確認する".
    browser->Button1->click();
    EXPECT_TRUE(guide->isVisible());
    test::findControl<QPushButton>(guide, "Button9")->click();
    EXPECT_TRUE(browser->isVisible());
    ASSERT_TRUE(test::waitFor([&] { return loads.good + loads.bad == 3; }));
    EXPECT_EQ(view->title(), QStringLiteral("ショッピングカート"));
    EXPECT_TRUE(test::pageHtml(view).contains(QString(stored.first()).chopped(4)));
    Dialogs::restoreDefaults();
}
