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
    // Controls (private); each keeps its designer name as objectName.
    QLabel *surnameLabel_ = nullptr, *givenNameLabel_ = nullptr, *typefaceLabel_ = nullptr, *directionLabel_ = nullptr;
    // On a one-field size the surname field takes the whole name (or the company's).
    QLineEdit *surnameEdit_ = nullptr, *givenNameEdit_ = nullptr;
    QComboBox *typefaceCombo_ = nullptr, *directionCombo_ = nullptr;
    QPushButton *okButton_ = nullptr, *cancelButton_ = nullptr;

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
