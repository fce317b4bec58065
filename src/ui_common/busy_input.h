#pragma once
#include <QObject>

namespace hanko::ui {

// While it lives, the application shows a busy cursor and swallows user input
// (clicks, keys, wheel, touch, window closes), so a handler waiting in a local
// event loop gets repaints but no second command. Nested guards are fine.
class BusyInput : public QObject {
public:
    BusyInput();
    ~BusyInput() override;
    BusyInput(const BusyInput &) = delete;
    BusyInput &operator=(const BusyInput &) = delete;

    static bool active();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

} // namespace hanko::ui
