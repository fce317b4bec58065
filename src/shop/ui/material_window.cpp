#include "shop/ui/material_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui_common/named_widget.h"

namespace hanko::ui {

MaterialWindow::MaterialWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_inzaiselect", QStringLiteral("印材の選択"), 666, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
