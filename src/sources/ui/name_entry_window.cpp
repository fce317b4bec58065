#include "sources/ui/name_entry_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/window_table.h"

namespace hanko::ui {

NameEntryWindow::NameEntryWindow(WindowTable &table) : TaskWindow(table)
{
    setupWindow(this, "Form_mojiire", QStringLiteral("文字入れ"), 640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("この機能は準備中です。"), this));
}

} // namespace hanko::ui
