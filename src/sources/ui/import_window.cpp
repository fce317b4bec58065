#include "sources/ui/import_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/window_table.h"

namespace hanko::ui {

ImportWindow::ImportWindow(WindowTable &table) : TaskWindow(table)
{
    setupWindow(this, "Form_camera", QStringLiteral("画像の取り込み"), 640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
