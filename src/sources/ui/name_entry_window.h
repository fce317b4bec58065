#pragma once
#include "ui_common/task_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hanko::ui {

// Name entry ("文字入れ") for the name-to-seal service: surname, given name,
// typeface and direction, handed to the editor as a name request on "OK".
class NameEntryWindow : public TaskWindow {
    Q_OBJECT
    // Controls, by their designer names (objectName).
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

public:
    NameEntryWindow(Workspace &workspace, Navigator &navigator);

    // The labels and fields that the chosen material size asks for.
    void updateLabels();
    // "OK": the editor makes the design from the name.
    void submitName();
    // "キャンセル": back to the guide.
    void cancel();

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
};

} // namespace hanko::ui
