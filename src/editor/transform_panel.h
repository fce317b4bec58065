#pragma once
#include <QWidget>

#include "document/seal_document.h"
#include "shapes/selection.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace hanko::ui {

// The transform controls ("Panel4"), shown while a selection floats: the four
// arrows, "ＯＫ", the move / grow / thicken choices and the bend cross.
class TransformPanel : public QWidget {
    Q_OBJECT
    // Controls, by their designer names (objectName).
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

public:
    explicit TransformPanel(QWidget *parent = nullptr);

    // The choice checked, and the side of a bend choice.
    TransformChoice choice() const;
    BendSide bendSide() const;
    // Checks the button of a choice (a bend by its side) without signalling.
    void showChoice(TransformChoice choice, BendSide side);

signals:
    // The user picked a choice (a bend with its side).
    void choiceChosen(TransformChoice choice, BendSide side);
    void arrowPressed(Arrow arrow);
    void okPressed();
    void duplicatePressed(bool mirror);
    void deletePressed();

private:
    QButtonGroup *group_ = nullptr;
};

} // namespace hanko::ui
