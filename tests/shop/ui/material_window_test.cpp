/*
 * Drives the window where a material and size are picked, against a shop that runs for the test.
 * The window starts with plain sizes; a fetch swaps them for the shop's offers, which pair a size
 * with a material code. Picking a shop offer writes its material code to the workspace straight
 * away, but the size reaches the document through the close button and not through the title bar.
 * Each show() selects the entry again from the document's current size.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "document/material_size.h"
#include "shapes/frames.h"
#include "shop/offer_list.h"
#include "shop/shop_catalogue.h"
#include "shop/ui/material_window.h"
#include "shop/ui/shop_browser.h"
#include "shop_ui_support.h"
#include "ui_support.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

// The window is built on references to the workspace and the navigator, so TearDown destroys it
// while both still exist. GoogleTest makes a new fixture for each test, so a fetch in one test
// does not change the list another starts with.
class MaterialWindowTest : public testing::Test {
protected:
    void SetUp() override { window = std::make_unique<MaterialWindow>(*shop.workspace, navigator); }
    void TearDown() override { window.reset(); }
    Workspace &workspace() { return *shop.workspace; }
    QStringList texts() const
    {
        const auto *list = control<QComboBox>("ComboBox1");
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t << list->itemText(i);
        return t;
    }

    // A control of the window by its designer name.
    template <typename T>
    T *control(const char *name) const
    {
        return test::findControl<T>(window.get(), name);
    }

    test::LocalShop shop;
    test::RecordingNavigator navigator;
    test::RecordedMessages messages;
    std::unique_ptr<MaterialWindow> window;
};

} // namespace

TEST_F(MaterialWindowTest, StartsWithTheBuiltInOffers)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("印材の選択"));
    // Every size of the editor's size list, none left out.
    EXPECT_EQ(texts(), (QStringList{"10mm", "10.5mm", "12mm", "13.5mm", "15mm", "16.5mm", "18mm", "角9mm",
                                    "角10.5mm", "角12mm", "角13.5mm", "角15mm", "角18mm", "角21mm", "角24mm"}));
    EXPECT_EQ(window->selectedOffer(), 0);
    EXPECT_EQ(workspace().orderMaterialCode, QStringLiteral("aka"));
    EXPECT_EQ(control<QPushButton>("Button2")->text(), QStringLiteral("印材と価格を表示"));
    EXPECT_EQ(control<QCheckBox>("CheckBox1")->text(), QStringLiteral("説明を表示"));
    // isHidden() is asked instead of isVisible() because the window has not been shown:
    // isVisible() would be false for any child here, while isHidden() tells whether the control
    // itself was hidden.
    EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isHidden());
    EXPECT_EQ(control<QLabel>("Label2")->text(), QStringLiteral("印材を選択してください"));
    EXPECT_EQ(control<QLabel>("Label1")->text(), QStringLiteral("印材および価格"));
    EXPECT_EQ(control<QPushButton>("Button1")->text(), QStringLiteral("閉じる"));
    // The browser is not started before a page is asked for.
    EXPECT_FALSE(control<ShopBrowser>("WebBrowser1")->engineStarted());
    // A plain size names no material: no description for it.
    window->showDescription();
    EXPECT_FALSE(control<ShopBrowser>("WebBrowser1")->engineStarted());
    EXPECT_TRUE(control<ShopBrowser>("WebBrowser1")->problem().isEmpty());
}

TEST_F(MaterialWindowTest, TheShopsOffersReplaceThePlainSizesAndKeepTheChosenSize)
{
    control<QComboBox>("ComboBox1")->setCurrentIndex(texts().indexOf(QStringLiteral("角12mm")));
    // The results are checked with no wait in between, so the fetch has to be finished by the time
    // click() returns.
    control<QPushButton>("Button2")->click();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('\n')).toStdString();
    // One list: the shop's priced offers only.
    ASSERT_EQ(window->offers(), parseOfferList(offerListText()));
    EXPECT_EQ(texts().at(0), QStringLiteral("彩樺 10.5mm 2500円"));
    // The choice carries over by size and not by list position: the plain entry 角12mm becomes the
    // offer whose size is 角12, stored without the unit.
    const MaterialOffer kept = window->offers().at(window->selectedOffer());
    EXPECT_EQ(kept.size, QStringLiteral("角12"));
    EXPECT_EQ(kept.sozai, QStringLiteral("aka"));
    EXPECT_TRUE(control<QPushButton>("Button2")->isHidden());
    EXPECT_FALSE(control<QCheckBox>("CheckBox1")->isHidden());

    // A tsuge offer chosen, then the window comes up for a 370-pixel round design.
    int tsuge = -1;
    for (int i = 0; i < window->offers().size(); ++i)
        if (window->offers().at(i).sozai == QStringLiteral("tsuge") && window->offers().at(i).size == QStringLiteral("12"))
            tsuge = i;
    control<QComboBox>("ComboBox1")->setCurrentIndex(tsuge);
    EXPECT_EQ(workspace().orderMaterialCode, QStringLiteral("tsuge"));
    // The document changes while the window is hidden, so show() has to look for the new size
    // among the offers. It stays with the chosen material: tsuge 12 becomes tsuge 16.5.
    buildEmptyDesign(workspace().document(), QStringLiteral("16.5"));
    window->show();
    const MaterialOffer chosen = window->offers().at(window->selectedOffer());
    EXPECT_EQ(chosen.sozai, QStringLiteral("tsuge"));
    EXPECT_EQ(chosen.size, QStringLiteral("16.5"));
    EXPECT_EQ(workspace().orderMaterialCode, QStringLiteral("tsuge"));
}

TEST_F(MaterialWindowTest, AFailedFetchKeepsTheListAndTheButton)
{
    const QString dead = test::deadShopAddress();
    Workspace offline(ShopAddresses{dead, dead});
    // A second window on its own workspace keeps the fixture's working shop out of this case,
    // while the fixture's recorder still catches the message.
    MaterialWindow w(offline, navigator);
    test::findControl<QPushButton>(&w, "Button2")->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().startsWith(QStringLiteral("ショップに接続できませんでした")))
        << messages.texts.first().toStdString();
    EXPECT_EQ(w.offers(), builtinOffers());
    EXPECT_FALSE(test::findControl<QPushButton>(&w, "Button2")->isHidden());
}

TEST_F(MaterialWindowTest, CloseAppliesTheSizeAndTheTitleBarDoesNot)
{
    window->show();
    EXPECT_EQ(texts().at(window->selectedOffer()), QStringLiteral("10.5mm")); // the design's size
    // Changing the entry alone leaves the document as it was. After the title bar closes the
    // window the side is still 250 pixels, that of the 10.5mm design.
    control<QComboBox>("ComboBox1")->setCurrentIndex(texts().indexOf(QStringLiteral("16.5mm")));
    window->close(); // the title bar
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showGuide")});
    EXPECT_EQ(workspace().document().side(), 250);

    window->show();
    EXPECT_EQ(texts().at(window->selectedOffer()), QStringLiteral("10.5mm")); // back to the design's size
    control<QComboBox>("ComboBox1")->setCurrentIndex(texts().indexOf(QStringLiteral("角21mm")));
    control<QPushButton>("Button1")->click();
    // The title bar close above already recorded one showGuide, so only the last call is looked
    // at.
    EXPECT_EQ(navigator.calls.last(), QStringLiteral("showGuide"));
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(workspace().materialItem(), QStringLiteral("角21"));
    EXPECT_EQ(workspace().document().side(), 460);
    EXPECT_TRUE(workspace().document().design.isSquare());
    // The user's sizes, not pixels.
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("画像サイズを10.5mmから角21mmに変更しました。")});
    EXPECT_EQ(workspace().impressionShown().size(), QSize(460, 460)); // the impression rendered
}

TEST_F(MaterialWindowTest, EverySizeItemCanBeChosenAndFoundAgain)
{
    // Each plain size applied from the window selects itself when the window comes back.
    for (const QString &item : materialItems()) {
        window->show();
        // Item names carry no unit, so 角12 is looked up as 角12mm. Round 12 and square 角12 are both
        // in the list, so the shape has to survive along with the size for the right entry to come
        // back.
        control<QComboBox>("ComboBox1")->setCurrentIndex(texts().indexOf(item + QStringLiteral("mm")));
        control<QPushButton>("Button1")->click();
        EXPECT_EQ(workspace().materialItem(), item) << item.toStdString();
        window->show();
        EXPECT_EQ(texts().at(window->selectedOffer()), item + QStringLiteral("mm")) << item.toStdString();
    }
}
