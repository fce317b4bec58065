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
    // Controls; their designer names are their objectNames.
    QPushButton *upButton_ = nullptr, *downButton_ = nullptr, *leftButton_ = nullptr, *rightButton_ = nullptr, // ↑ ↓ ← →
                *okButton_ = nullptr;                                                             // ＯＫ
    QRadioButton *moveChoice_ = nullptr, *growChoice_ = nullptr, *thickenChoice_ = nullptr; // 移動 拡大 線太
    // The bend cross: top, centre, bottom between left and right.
    QRadioButton *bendTop_ = nullptr, *bendCentre_ = nullptr, *bendBottom_ = nullptr,
                 *bendLeft_ = nullptr, *bendRight_ = nullptr;
    QLabel *bendLabel_ = nullptr;
    // Hidden: duplicate, mirror duplicate, delete (the drawer offers them).
    QWidget *hiddenCommands_ = nullptr;
    QPushButton *duplicateButton_ = nullptr, *mirrorDuplicateButton_ = nullptr, *deleteButton_ = nullptr;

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
