#include "machine/ui/machine_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/editor_window.h"
#include "app/window_table.h"

namespace hanko::ui {

MachineWindow::MachineWindow(WindowTable &table) : TaskWindow(table)
{
    setupWindow(this, "FormTyokoku", QStringLiteral("彫刻(BlueTooth接続)"), 447, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
    inzai_size = new QLineEdit(this);
    inzai_size->setObjectName(QStringLiteral("inzai_size"));
    layout->addWidget(inzai_size);
}

// Closing by the title bar goes back to the editor, not the guide.
QWidget *MachineWindow::returnTarget() const { return table_.Form2; }

} // namespace hanko::ui
