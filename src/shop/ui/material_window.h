#pragma once
#include <QList>

#include "shop/offer_list.h"
#include "ui_common/task_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace hanko::ui {

class ShopBrowser;

// "印材の選択": the materials and prices on offer, the shop's description
// of the chosen one, and its size applied to the design on "閉じる".
class MaterialWindow : public TaskWindow {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    ShopBrowser *browser_ = nullptr;
    QLabel *offerLabel_ = nullptr, *promptLabel_ = nullptr;
    QComboBox *offerCombo_ = nullptr;
    QCheckBox *descriptionCheck_ = nullptr;
    QPushButton *closeButton_ = nullptr, *fetchOffersButton_ = nullptr;
    QWidget *offerBar_ = nullptr;

public:
    MaterialWindow(Workspace &workspace, Navigator &navigator);

    const QList<MaterialOffer> &offers() const { return offers_; }
    int selectedOffer() const;
    void selectOffer(int index);

    // Selects the offer that fits the design: the material stays, the size
    // follows the design (each time the window comes up).
    void selectOfferForDesign();
    // "印材と価格を表示": the shop's priced offers replace the plain sizes, once a run.
    void fetchOffers();
    // "説明を表示" and a change of offer: the shop's page about the material
    // of the chosen offer (none for a plain size).
    void showDescription();
    // "閉じる": back to the guide, the offer's size applied to the design.
    void applyAndClose();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void offerChanged(int index);
    void setOffers(const QList<MaterialOffer> &offers);
    bool showsShopOffers() const;

    QList<MaterialOffer> offers_;
    bool shopOffers_ = false; // the shop's priced offers replaced the plain sizes
};

} // namespace hanko::ui
