#pragma once
#include <QImage>

#include "ui_common/task_window.h"

class QLabel;
class QPushButton;

namespace hanko::ui {

class ShopBrowser;

// "彫刻依頼": the embedded browser showing the order page, which the user
// sends to the shop, and the shop's cart.
class OrderBrowserWindow : public TaskWindow {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    ShopBrowser *browser_ = nullptr;
    QPushButton *closeButton_ = nullptr;

public:
    OrderBrowserWindow(Workspace &workspace, Navigator &navigator);

    // The order page written at this path, shown at the shop's address so
    // that its post carries the shop's cookies like the shop's own pages.
    void showOrderPage(const QString &path);
    // "6.ショッピングカートを確認する": the shop's cart.
    void showCart();
    // "閉じる": back to the guide.
    void returnToGuide();

    // The design shown beside the order page (null while none is).
    QImage shownDesign() const;

private:
    static constexpr int kPictureSide = 220;
    void showOrderedDesign();
    QWidget *orderDesign_ = nullptr;
    QLabel *orderPicture_ = nullptr, *orderSize_ = nullptr;

    // Lets the browser go to the shop; false (with a message) when the
    // shop cannot be reached.
    bool allowShop();
};

} // namespace hanko::ui
