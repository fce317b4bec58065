#include "shop/ui/order_browser_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/window_table.h"

namespace hanko::ui {

OrderBrowserWindow::OrderBrowserWindow(WindowTable &table) : TaskWindow(table)
{
    setupWindow(this, "Form3", QStringLiteral("彫刻依頼"), 1065, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
