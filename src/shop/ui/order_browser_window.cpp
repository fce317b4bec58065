/*
 * Shows either the order page written to disk or the shop's cart in one embedded browser. Both
 * entry points reset the title and hide the design panel, then call allowShop, because the browser
 * refuses addresses outside its allowed bases. The order page is read from its file and given an
 * address at the shop, while the cart is loaded from the shop itself. The design panel appears
 * only with the order page, and its hidden state is what shownDesign goes by.
 */
#include "shop/ui/order_browser_window.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/hanko_error.h"
#include "shop/offer_list.h"
#include "shop/ui/shop_browser.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

OrderBrowserWindow::OrderBrowserWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form3", QStringLiteral("彫刻依頼"), 1065, 480);
    ShopBrowser::keepStorageBeside(workspace_.settings().fileName());
    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    browser_ = new ShopBrowser(this, "WebBrowser1");
    row->addWidget(browser_, 1);
    // The design being ordered, beside the shop's form, so the user sees
    // what "データ送信" sends.
    orderDesign_ = named(new QWidget(this), "OrderDesign");
    auto *side = new QVBoxLayout(orderDesign_);
    side->addWidget(new QLabel(QStringLiteral("ご注文の印影"), orderDesign_), 0, Qt::AlignHCenter);
    orderPicture_ = named(new QLabel(orderDesign_), "OrderImpression");
    orderPicture_->setFixedSize(kPictureSide, kPictureSide);
    orderPicture_->setAlignment(Qt::AlignCenter);
    orderPicture_->setFrameShape(QFrame::Box);
    side->addWidget(orderPicture_, 0, Qt::AlignHCenter);
    orderSize_ = named(new QLabel(orderDesign_), "OrderSize");
    side->addWidget(orderSize_, 0, Qt::AlignHCenter);
    side->addStretch(1);
    orderDesign_->hide();
    row->addWidget(orderDesign_);
    column->addLayout(row, 1);
    closeButton_ = named(new QPushButton(QStringLiteral("閉じる"), this), "Button1");
    column->addWidget(closeButton_);
    connect(closeButton_, &QPushButton::clicked, this, &OrderBrowserWindow::returnToGuide);
}

bool OrderBrowserWindow::allowShop()
{
    // Asking for the addresses can throw HankoError. It is caught here so that both callers only
    // need to stop on false.
    try {
        browser_->setAllowed({workspace_.shop().httpsBase(), workspace_.shop().httpBase()});
        return true;
    } catch (const HankoError &e) {
        fail(this, e.message());
        return false;
    }
}

void OrderBrowserWindow::showOrderPage(const QString &path)
{
    setWindowTitle(QStringLiteral("彫刻依頼"));
    // Hidden before anything can fail, so a design from an earlier order does not stay beside an
    // error message.
    orderDesign_->hide();
    if (!allowShop())
        return;
    QFile f(path);
    const qint64 limit = 1536 * 1024; // the browser takes pages of its own up to 2 MB
    // The size is looked at only once the file is open. The limit is 1572864 bytes: a file of
    // exactly that size is shown, one byte more is refused.
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit) {
        browser_->showProblem(QStringLiteral("注文ページを読み込めませんでした: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    showOrderedDesign();
    // The address lies below the https base that allowShop has just permitted, so showContent
    // accepts it. The size test above means read(limit) takes the whole file.
    browser_->showContent(f.read(limit), QUrl(workspace_.shop().httpsBase() + QStringLiteral("/upload/")));
}

void OrderBrowserWindow::showOrderedDesign()
{
    const QImage impression = workspace_.impression();
    // The picture is fitted into 220 - 8 = 212 pixels a side, which leaves room for the frame. The
    // ratio is kept, so an impression of 400 by 200 becomes 212 by 106.
    orderPicture_->setPixmap(QPixmap::fromImage(
        impression.scaled(kPictureSide - 8, kPictureSide - 8, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    const SealDocument &doc = workspace_.document();
    orderSize_->setText(sizeLabel(doc.side(), doc.design.isSquare()));
    orderDesign_->show();
}

QImage OrderBrowserWindow::shownDesign() const
{
    // isHidden asks about the panel's own flag. isVisible would also be false while the window
    // itself is not yet on screen. The image returned is the scaled picture, not the full
    // impression.
    return orderDesign_->isHidden() ? QImage() : orderPicture_->pixmap().toImage();
}

void OrderBrowserWindow::showCart()
{
    setWindowTitle(QStringLiteral("ショッピングカート"));
    orderDesign_->hide();
    if (allowShop())
        browser_->load(QUrl::fromEncoded(cartUrl(workspace_.shop().httpsBase())));
}

void OrderBrowserWindow::returnToGuide() { navigator_.showGuide(this); }

} // namespace hanko::ui
