#pragma once
#include "app/task_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hanko::ui {

// Name entry ("文字入れ") for the name-to-seal service: surname, given name,
// typeface and direction, handed to the editor's name panel on "OK".
class NameEntryWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit NameEntryWindow(WindowTable &table);

    void FormActivate(); // labels by the editor's size item
    void Button1Click(); // OK
    void Button2Click(); // キャンセル

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
};

} // namespace hanko::ui
