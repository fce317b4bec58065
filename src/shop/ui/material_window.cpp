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
    ShopBrowser::keepStorageBeside(workspace_.settings().fileName());
    auto *column = new QVBoxLayout(this);
    WebBrowser1 = new ShopBrowser(this, "WebBrowser1");
    column->addWidget(WebBrowser1, 1);
    Label2 = named(new QLabel(QStringLiteral("印材を選択してください"), this), "Label2");
    column->addWidget(Label2);
    Panel1 = named(new QWidget(this), "Panel1");
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(0, 0, 0, 0);
    Label1 = named(new QLabel(QStringLiteral("印材および価格"), Panel1), "Label1");
    ComboBox1 = named(new QComboBox(Panel1), "ComboBox1");
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CheckBox1 = named(new QCheckBox(QStringLiteral("説明を表示"), Panel1), "CheckBox1");
    CheckBox1->hide();
    Button2 = named(new QPushButton(QStringLiteral("印材と価格を表示"), Panel1), "Button2");
    bar->addWidget(Label1);
    bar->addWidget(ComboBox1, 1);
    bar->addWidget(CheckBox1);
    bar->addWidget(Button2);
    column->addWidget(Panel1);
    Button1 = named(new QPushButton(QStringLiteral("閉じる"), this), "Button1");
    column->addWidget(Button1);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &MaterialWindow::offerChanged);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (on && selectedOffer() >= 0)
            showDescription();
    });
    connect(Button2, &QPushButton::clicked, this, &MaterialWindow::fetchOffers);
    connect(Button1, &QPushButton::clicked, this, &MaterialWindow::applyAndClose);
    setOffers(builtinOffers());
    selectOffer(0);
}

int MaterialWindow::selectedOffer() const { return ComboBox1->currentIndex(); }

void MaterialWindow::selectOffer(int index)
{
    ComboBox1->setCurrentIndex(index);
    // The same index again still counts as the choice (after the list grew).
    workspace_.orderMaterialCode = index >= 0 && index < offers_.size() ? offers_.at(index).sozai : QString();
}

void MaterialWindow::setOffers(const QList<MaterialOffer> &offers)
{
    const QSignalBlocker quiet(ComboBox1);
    offers_ = offers;
    ComboBox1->clear();
    for (const MaterialOffer &o : offers_)
        ComboBox1->addItem(o.display);
}

void MaterialWindow::offerChanged(int index)
{
    workspace_.orderMaterialCode = index >= 0 && index < offers_.size() ? offers_.at(index).sozai : QString();
    if (index >= 0 && !workspace_.orderMaterialCode.isEmpty() && CheckBox1->isChecked())
        showDescription();
}

bool MaterialWindow::showsShopOffers() const { return shopOffers_; }

void MaterialWindow::selectOfferForDesign()
{
    const SealDocument &doc = workspace_.document();
    const QString code = offerSizeCode(doc.design.bitmap.width(), doc.design.isSquare());
    selectOffer(offerOnActivation(offers_, selectedOffer(), code));
}

void MaterialWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    selectOfferForDesign();
}

void MaterialWindow::fetchOffers()
{
    QList<MaterialOffer> fetched;
    try {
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
    int keep = -1;
    for (int i = 0; i < fetched.size() && keep < 0; ++i)
        if (fetched.at(i).size == chosen.size && fetched.at(i).sozai == chosen.sozai)
            keep = i;
    for (int i = 0; i < fetched.size() && keep < 0; ++i)
        if (fetched.at(i).size == chosen.size)
            keep = i;
    setOffers(fetched);
    selectOffer(std::max(keep, 0));
    shopOffers_ = true;
    CheckBox1->show();
    Button2->hide();
}

void MaterialWindow::showDescription()
{
    const int i = selectedOffer();
    // A plain size names no material the user chose.
    if (i < 0 || i >= offers_.size() || !showsShopOffers())
        return;
    try {
        const QString base = workspace_.shop().httpsBase();
        WebBrowser1->setAllowed({base, workspace_.shop().httpBase()});
        WebBrowser1->load(QUrl::fromEncoded(descriptionUrl(base, offers_.at(i).sozai)));
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
}

void MaterialWindow::applyAndClose()
{
    const int i = selectedOffer();
    if (i >= 0 && i < offers_.size())
        if (const auto index = materialIndexOfSizeCode(offers_.at(i).size))
            workspace_.setMaterialIndex(*index);
    navigator_.showGuide(this);
    try {
        SealDocument &doc = workspace_.document();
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
