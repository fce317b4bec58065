#include "shop/ui/order_browser_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui_common/named_widget.h"

namespace hanko::ui {

OrderBrowserWindow::OrderBrowserWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form3", QStringLiteral("彫刻依頼"), 1065, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
