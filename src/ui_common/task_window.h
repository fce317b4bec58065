#pragma once
#include <QWidget>

namespace hanko {
class Workspace;
}

namespace hanko::ui {

class Navigator;

// A window other than the guide: it works on the shared workspace, and
// closing it by its title bar brings back the window it returns to.
class TaskWindow : public QWidget {
    Q_OBJECT
public:
    TaskWindow(Workspace &workspace, Navigator &navigator, QWidget *parent = nullptr)
        : QWidget(parent), workspace_(workspace), navigator_(navigator)
    {
    }

protected:
    // Where the title bar's close goes: the guide unless a window says otherwise.
    virtual void returnFromClose();
    void closeEvent(QCloseEvent *e) override;

    Workspace &workspace_;
    Navigator &navigator_;
};

} // namespace hanko::ui
