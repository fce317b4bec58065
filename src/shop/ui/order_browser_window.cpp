#include "shop/ui/order_browser_window.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "document/hanko_error.h"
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
    WebBrowser1 = new ShopBrowser(this, "WebBrowser1");
    column->addWidget(WebBrowser1, 1);
    Button1 = named(new QPushButton(QStringLiteral("閉じる"), this), "Button1");
    column->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, &OrderBrowserWindow::returnToGuide);
}

bool OrderBrowserWindow::allowShop()
{
    try {
        WebBrowser1->setAllowed({workspace_.shop().httpsBase(), workspace_.shop().httpBase()});
        return true;
    } catch (const HankoError &e) {
        fail(this, e.message());
        return false;
    }
}

void OrderBrowserWindow::showOrderPage(const QString &path)
{
    if (!allowShop())
        return;
    QFile f(path);
    const qint64 limit = 1536 * 1024; // the browser takes pages of its own up to 2 MB
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit) {
        WebBrowser1->showProblem(QStringLiteral("注文ページを読み込めませんでした: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    WebBrowser1->showContent(f.read(limit), QUrl(workspace_.shop().httpsBase() + QStringLiteral("/upload/")));
}

void OrderBrowserWindow::showCart()
{
    if (allowShop())
        WebBrowser1->load(QUrl::fromEncoded(cartUrl(workspace_.shop().httpsBase())));
}

void OrderBrowserWindow::returnToGuide() { navigator_.showGuide(this); }

} // namespace hanko::ui
