#include "sources/ui/camera_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui_common/named_widget.h"

namespace hanko::ui {

CameraWindow::CameraWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_camera0", QStringLiteral("カメラ撮影"), 640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
