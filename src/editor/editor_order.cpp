// The editor's ordering commands: the order mode and the order page.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "base/hanko_error.h"
#include "editor/canvas_widget.h"
#include "editor/editor_window.h"
#include "shop/order_page.h"
#include "ui_common/busy_input.h"
#include "ui_common/dialogs.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

// Must run after buildMenus, since it inserts into the engraving menu that buildEngravingMenu
// filled.
void EditorWindow::buildOrderControls()
{
    connect(orderButton_, &QPushButton::clicked, this, &EditorWindow::placeOrder);
    QAction *order = addAction(nullptr, "MenuItem24", QStringLiteral("彫刻申込"), &EditorWindow::buildOrderPage);
    // The drawer's "彫刻依頼" starts the order mode.
    addAction(nullptr, EditorCommand::OrderMode, QStringLiteral("彫刻依頼"), &EditorWindow::enterOrderMode);
    // Between "プレビュー" and "彫刻" of the engraving menu.
    QMenu *engrave = topMenu(QStringLiteral("彫刻"));
    const QList<QAction *> items = engrave->actions();
    // insertAction places the item before the given one, so index 1 makes it second. With fewer
    // than two items the null pointer appends it.
    engrave->insertAction(items.size() > 1 ? items.at(1) : nullptr, order);
}

void EditorWindow::enterOrderMode()
{
    if (auto *drawer = findChild<QWidget *>(QStringLiteral("Panel14")))
        drawer->hide();
    session_.setPreviewShown(true);
    setMode(Mode::Order);
    canvas_->update();
    inform(this, QStringLiteral("彫刻の際、細い線は切れてしまう場合があります。よろしければ彫刻申込ボタンを押してください"));
}

// The order button is visible in order mode only, so change mode_ through here to keep the two
// together.
void EditorWindow::setMode(Mode mode)
{
    mode_ = mode;
    orderButton_->setVisible(mode == Mode::Order);
}

// Order mode and its preview end first, so a refusal or an error in buildOrderPage leaves the
// editor in ordinary drawing.
void EditorWindow::placeOrder()
{
    setMode(Mode::Drawing);
    session_.setPreviewShown(false);
    canvas_->update();
    buildOrderPage();
}

void EditorWindow::buildOrderPage()
{
    if (designIsEmpty(doc_.design) && !ask(this, QStringLiteral("図案が空です。このまま注文しますか？")))
        return;
    // The seal check is for designs with something in them; an empty one was settled by the
    // question above.
    if (!designIsEmpty(doc_.design) && !confirmSealCheck(true))
        return;
    const QString path = orderPagePath();
    try {
        // Destroyed on leaving the try block, also by an exception, so input is no longer held
        // back when the error message appears.
        BusyInput busy;
        const OrderPage page = fetchOrderPage(doc_.design, workspace_.shop().httpsBase(), workspace_.orderMaterialCode);
        writeOrderPage(page.html, path);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    navigator_.showOrderPage(this, path);
}

} // namespace hanko::ui
