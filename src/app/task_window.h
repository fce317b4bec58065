#pragma once
#include <QWidget>

namespace hanko::ui {

class WindowTable;

// A window other than the guide: closing it by its title bar hides it and
// brings back the window it returns to.
class TaskWindow : public QWidget {
    Q_OBJECT
public:
    TaskWindow(WindowTable &table, QWidget *parent = nullptr) : QWidget(parent), table_(table) {}

protected:
    virtual QWidget *returnTarget() const;
    void closeEvent(QCloseEvent *e) override;
    WindowTable &table_;
};

} // namespace hanko::ui
