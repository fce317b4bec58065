#include "sources/ui/import_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui_common/named_widget.h"

namespace hanko::ui {

ImportWindow::ImportWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_camera", QStringLiteral("画像の取り込み"), 640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
