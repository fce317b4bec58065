#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;

namespace hanko::ui {

// The transform controls ("Panel4"), shown while a selection floats: the four
// arrows, "ＯＫ", the move / grow / thicken choices and the bend cross. Its
// radio buttons join the editor's one tool group.
class TransformPanel : public QWidget {
    Q_OBJECT
public:
    explicit TransformPanel(QWidget *parent = nullptr);

    QPushButton *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr, // ↑ ↓ ← →
                *Button7 = nullptr;                                                             // ＯＫ
    QRadioButton *RadioButton5 = nullptr, *RadioButton6 = nullptr, *RadioButton12 = nullptr; // 移動 拡大 線太
    // The bend cross: top, centre, bottom between left and right.
    QRadioButton *RadioButton17 = nullptr, *RadioButton11 = nullptr, *RadioButton18 = nullptr,
                 *RadioButton15 = nullptr, *RadioButton16 = nullptr;
    QLabel *Label2 = nullptr;
    // Hidden: duplicate, mirror duplicate, delete (the drawer offers them).
    QWidget *Panel9 = nullptr;
    QPushButton *Button13 = nullptr, *Button18 = nullptr, *Button19 = nullptr;
};

} // namespace hanko::ui
