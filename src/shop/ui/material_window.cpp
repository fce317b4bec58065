#include "shop/ui/material_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/window_table.h"

namespace hanko::ui {

MaterialWindow::MaterialWindow(WindowTable &table) : TaskWindow(table)
{
    setupWindow(this, "Form_inzaiselect", QStringLiteral("印材の選択"), 666, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
