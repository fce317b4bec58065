/*
 * Lets the user pick a seal material and size, look at the shop's page about it, and apply the
 * size to the design on closing. The list starts with built-in sizes, and fetchOffers swaps in the
 * shop's priced ones. offers_ and the combo box hold the same entries in the same order, so a
 * combo index is also an index into offers_. Each selection also writes the material code to
 * workspace_.orderMaterialCode, through selectOffer or offerChanged.
 */
#include "shop/ui/material_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "base/hanko_error.h"
#include "shapes/frames.h"
#include "shop/shop_request.h"
#include "shop/ui/shop_browser.h"
#include "ui_common/busy_input.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

MaterialWindow::MaterialWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_inzaiselect", QStringLiteral("印材の選択"), 666, 480);
    // The storage folder is read when a browser creates its page, so it has to be set before the
    // first load.
    ShopBrowser::keepStorageBeside(workspace_.settings().fileName());
    auto *column = new QVBoxLayout(this);
    browser_ = new ShopBrowser(this, "WebBrowser1");
    column->addWidget(browser_, 1);
    promptLabel_ = named(new QLabel(QStringLiteral("印材を選択してください"), this), "Label2");
    column->addWidget(promptLabel_);
    offerBar_ = named(new QWidget(this), "Panel1");
    auto *bar = new QHBoxLayout(offerBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    offerLabel_ = named(new QLabel(QStringLiteral("印材および価格"), offerBar_), "Label1");
    offerCombo_ = named(new QComboBox(offerBar_), "ComboBox1");
    offerCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    descriptionCheck_ = named(new QCheckBox(QStringLiteral("説明を表示"), offerBar_), "CheckBox1");
    descriptionCheck_->hide();
    fetchOffersButton_ = named(new QPushButton(QStringLiteral("印材と価格を表示"), offerBar_), "Button2");
    bar->addWidget(offerLabel_);
    bar->addWidget(offerCombo_, 1);
    bar->addWidget(descriptionCheck_);
    bar->addWidget(fetchOffersButton_);
    column->addWidget(offerBar_);
    closeButton_ = named(new QPushButton(QStringLiteral("閉じる"), this), "Button1");
    column->addWidget(closeButton_);

    connect(offerCombo_, &QComboBox::currentIndexChanged, this, &MaterialWindow::offerChanged);
    connect(descriptionCheck_, &QCheckBox::toggled, this, [this](bool on) {
        if (on && selectedOffer() >= 0)
            showDescription();
    });
    connect(fetchOffersButton_, &QPushButton::clicked, this, &MaterialWindow::fetchOffers);
    connect(closeButton_, &QPushButton::clicked, this, &MaterialWindow::applyAndClose);
    // setOffers is silent, so selectOffer has to follow it to bring the workspace's material code
    // in line with the new list.
    setOffers(builtinOffers());
    selectOffer(0);
}

int MaterialWindow::selectedOffer() const { return offerCombo_->currentIndex(); }

// A change of index makes the combo box call offerChanged before setCurrentIndex returns; an
// unchanged index emits nothing, which is why the code is written here too. An index outside the
// list leaves the code empty.
void MaterialWindow::selectOffer(int index)
{
    offerCombo_->setCurrentIndex(index);
    // The same index again still counts as the choice (after the list grew).
    workspace_.orderMaterialCode = index >= 0 && index < offers_.size() ? offers_.at(index).sozai : QString();
}

void MaterialWindow::setOffers(const QList<MaterialOffer> &offers)
{
    // Without the blocker, clear and the first addItem would each report a new index, and
    // offerChanged would rewrite the material code halfway through the rebuild.
    const QSignalBlocker quiet(offerCombo_);
    offers_ = offers;
    offerCombo_->clear();
    for (const MaterialOffer &o : offers_)
        offerCombo_->addItem(o.display);
}

void MaterialWindow::offerChanged(int index)
{
    workspace_.orderMaterialCode = index >= 0 && index < offers_.size() ? offers_.at(index).sozai : QString();
    if (index >= 0 && !workspace_.orderMaterialCode.isEmpty() && descriptionCheck_->isChecked())
        showDescription();
}

bool MaterialWindow::showsShopOffers() const { return shopOffers_; }

void MaterialWindow::selectOfferForDesign()
{
    const SealDocument &doc = workspace_.document();
    const QString code = offerSizeCode(doc.design.bitmap.width(), doc.design.isSquare());
    selectOffer(offerOnActivation(offers_, selectedOffer(), code));
}

// Selecting here can change the index, so with the description box ticked, bringing the window up
// can also load a page.
void MaterialWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    selectOfferForDesign();
}

void MaterialWindow::fetchOffers()
{
    // Filled completely before the window is touched: a failed request or an unreadable list
    // leaves the old offers and the fetch button in place.
    QList<MaterialOffer> fetched;
    try {
        // Lives inside the try block, so it is already destroyed when the handler opens its
        // message.
        BusyInput busy;
        const QString base = workspace_.shop().httpsBase();
        const ShopAnswer answer = shopGet(offerListUrl(base));
        if (answer.body.isEmpty())
            throw HankoError(QStringLiteral("ショップの印材一覧が空でした。"));
        fetched = parseOfferList(answer.body);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    if (fetched.isEmpty()) {
        // Nothing to price: the plain sizes stay, and so does the button.
        warn(this, QStringLiteral("ショップの印材一覧に選べる印材がありませんでした。"));
        return;
    }
    // The priced offers take the place of the plain sizes; the size chosen
    // so far stays chosen, in the same material when the shop has it.
    const int before = selectedOffer();
    const MaterialOffer chosen = before >= 0 && before < offers_.size() ? offers_.at(before) : MaterialOffer{};
    // The first pass wants size and material, the second size alone, and each stops at its first
    // hit. With fetched (A,x), (B,y), (B,z), a chosen (B,z) keeps index 2, a chosen (B,w) falls to
    // index 1, and a chosen size C finds nothing, so max turns -1 into 0.
    int keep = -1;
    for (int i = 0; i < fetched.size() && keep < 0; ++i)
        if (fetched.at(i).size == chosen.size && fetched.at(i).sozai == chosen.sozai)
            keep = i;
    for (int i = 0; i < fetched.size() && keep < 0; ++i)
        if (fetched.at(i).size == chosen.size)
            keep = i;
    setOffers(fetched);
    // shopOffers_ is still false at this point, so even if the index moves, showDescription
    // returns early and the exchange of lists loads no page.
    selectOffer(std::max(keep, 0));
    shopOffers_ = true;
    descriptionCheck_->show();
    fetchOffersButton_->hide();
}

void MaterialWindow::showDescription()
{
    const int i = selectedOffer();
    // A plain size names no material the user chose.
    if (i < 0 || i >= offers_.size() || !showsShopOffers())
        return;
    try {
        const QString base = workspace_.shop().httpsBase();
        // Has to come before load, which refuses an address outside the allowed bases.
        browser_->setAllowed({base, workspace_.shop().httpBase()});
        browser_->load(QUrl::fromEncoded(descriptionUrl(base, offers_.at(i).sozai)));
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
}

// Takes over the material index, goes back to the guide, then resizes the design and reports a
// change. designEdited and renderImpression run even when the size stayed the same, but not after
// an error.
void MaterialWindow::applyAndClose()
{
    const int i = selectedOffer();
    // A size code without a material index leaves the workspace's index as it was.
    if (i >= 0 && i < offers_.size())
        if (const auto index = materialIndexOfSizeCode(offers_.at(i).size))
            workspace_.setMaterialIndex(*index);
    navigator_.showGuide(this);
    try {
        SealDocument &doc = workspace_.document();
        // Taken before applyMaterialSize, which changes the document in place; afterwards the old
        // size could no longer be named in the message.
        const QString from = sizeLabel(doc.side(), doc.design.isSquare());
        if (applyMaterialSize(doc, workspace_.materialItem()))
            inform(this, QStringLiteral("画像サイズを%1から%2に変更しました。")
                             .arg(from, sizeLabel(doc.side(), doc.design.isSquare())));
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    workspace_.designEdited();
    workspace_.renderImpression();
}

} // namespace hanko::ui
