#pragma once
#include <QWidget>
#include <optional>

#include "machine/origin_file.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace hanko::ui {

// The engraving origin row of the machine window ("Panel4", "彫刻原点" X Y Z),
// saved to and recalled from "homeposition.dat".
class OriginPanel : public QWidget {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    QLabel *originLabel_;
    QLineEdit *originXEdit_, *originYEdit_, *originZEdit_;
    QPushButton *saveButton_, *recallButton_;

public:
    explicit OriginPanel(QWidget *parent);

    void save();   // "保存"
    void recall(); // "呼び出し": the fields stay when there is no file or it does not read
    // The typed origin; nullopt (after saying why) when a field is not a number.
    std::optional<Origin> origin();
};

} // namespace hanko::ui
