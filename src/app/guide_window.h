#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

namespace hanko::ui {

class WindowTable;

// The guide ("モリベル"): the main window, with the numbered steps.
class GuideWindow : public QWidget {
    Q_OBJECT
public:
    explicit GuideWindow(WindowTable &table);

    void Button6Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button11Click();
    void Button8Click();
    void Button7Click();
    void Button9Click();
    void Image1Click();
    // Exit clean-up, then the end of the program; false when the autosave failed.
    bool Button10Click();

    QPushButton *Button6 = nullptr, *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr,
                *Button4 = nullptr, *Button11 = nullptr, *Button8 = nullptr, *Button7 = nullptr,
                *Button9 = nullptr, *Button10 = nullptr;
    QLabel *Image1 = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    WindowTable &table_;
};

} // namespace hanko::ui
