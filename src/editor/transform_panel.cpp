/*
 * Builds the transform controls and translates between radio buttons and the TransformChoice and
 * BendSide values. User clicks leave as signals that carry the decoded choice, arrow or mirror
 * flag; the panel does not transform anything itself. In the other direction showChoice() sets the
 * buttons from outside without a signal. The eight radio buttons share one exclusive group, so at
 * most one is checked, and the choice is read from them rather than kept in a separate field.
 */
#include "editor/transform_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui_common/named_widget.h"

namespace hanko::ui {

TransformPanel::TransformPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel4"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);

    auto *arrows = new QGridLayout;
    arrows->setSpacing(2);
    // Makes one arrow button. With auto-repeat on, Qt emits clicked again and again during a
    // press, so arrowPressed can arrive many times for one press.
    auto arrow = [this](const char *name, const QString &text) {
        auto *b = named(new QPushButton(text, this), name);
        b->setMinimumSize(44, 30);
        b->setAutoRepeat(true); // held down, an arrow keeps stepping
        return b;
    };
    upButton_ = arrow("Button3", QStringLiteral("↑"));
    downButton_ = arrow("Button4", QStringLiteral("↓"));
    leftButton_ = arrow("Button5", QStringLiteral("←"));
    rightButton_ = arrow("Button6", QStringLiteral("→"));
    okButton_ = named(new QPushButton(QStringLiteral("ＯＫ"), this), "Button7");
    okButton_->setMinimumSize(44, 30);
    arrows->addWidget(upButton_, 0, 1);
    arrows->addWidget(leftButton_, 1, 0);
    arrows->addWidget(okButton_, 1, 1);
    arrows->addWidget(rightButton_, 1, 2);
    arrows->addWidget(downButton_, 2, 1);
    row->addLayout(arrows);

    auto *choices = new QVBoxLayout;
    moveChoice_ = named(new QRadioButton(QStringLiteral("移動"), this), "RadioButton5");
    growChoice_ = named(new QRadioButton(QStringLiteral("拡大"), this), "RadioButton6");
    thickenChoice_ = named(new QRadioButton(QStringLiteral("線太"), this), "RadioButton12");
    for (QWidget *w : {moveChoice_, growChoice_, thickenChoice_})
        choices->addWidget(w);
    row->addLayout(choices);

    auto *bend = new QGridLayout;
    bend->setSpacing(0);
    bendLabel_ = named(new QLabel(QStringLiteral("湾曲"), this), "Label2");
    bendTop_ = named(new QRadioButton(this), "RadioButton17");
    bendCentre_ = named(new QRadioButton(this), "RadioButton11");
    bendBottom_ = named(new QRadioButton(this), "RadioButton18");
    bendLeft_ = named(new QRadioButton(this), "RadioButton15");
    bendRight_ = named(new QRadioButton(this), "RadioButton16");
    const std::pair<QRadioButton *, QString> tips[] = {
        {bendTop_, QStringLiteral("湾曲（上）")}, {bendCentre_, QStringLiteral("湾曲（中央）")},
        {bendBottom_, QStringLiteral("湾曲（下）")}, {bendLeft_, QStringLiteral("湾曲（左）")},
        {bendRight_, QStringLiteral("湾曲（右）")}};
    // These buttons carry no text, so the tooltip and the accessible name are what tells them
    // apart.
    for (const auto &[button, tip] : tips) {
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
    // The label spans the three columns, and the buttons form a cross below it with the centre at
    // row 2, column 1.
    bend->addWidget(bendLabel_, 0, 0, 1, 3, Qt::AlignHCenter);
    bend->addWidget(bendTop_, 1, 1);
    bend->addWidget(bendLeft_, 2, 0);
    bend->addWidget(bendCentre_, 2, 1);
    bend->addWidget(bendRight_, 2, 2);
    bend->addWidget(bendBottom_, 3, 1);
    row->addLayout(bend);
    row->addStretch();

    hiddenCommands_ = named(new QWidget(this), "Panel9");
    auto *hidden = new QHBoxLayout(hiddenCommands_);
    duplicateButton_ = named(new QPushButton(QStringLiteral("複製"), hiddenCommands_), "Button13");
    mirrorDuplicateButton_ = named(new QPushButton(QStringLiteral("鏡複製"), hiddenCommands_), "Button18");
    deleteButton_ = named(new QPushButton(QStringLiteral("削除"), hiddenCommands_), "Button19");
    for (QWidget *w : {duplicateButton_, mirrorDuplicateButton_, deleteButton_})
        hidden->addWidget(w);
    // Hidden explicitly, so showing the panel does not bring these buttons up with it. They are
    // still connected below like the visible ones.
    hiddenCommands_->hide();
    row->addWidget(hiddenCommands_);

    const std::pair<QPushButton *, Arrow> arrowButtons[] = {
        {upButton_, Arrow::Up}, {downButton_, Arrow::Down}, {leftButton_, Arrow::Left}, {rightButton_, Arrow::Right}};
    for (const auto &[b, a] : arrowButtons) {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const Arrow pressed = a;
        connect(b, &QPushButton::clicked, this, [this, pressed] { emit arrowPressed(pressed); });
    }
    connect(okButton_, &QPushButton::clicked, this, &TransformPanel::okPressed);
    connect(duplicateButton_, &QPushButton::clicked, this, [this] { emit duplicatePressed(false); });
    connect(mirrorDuplicateButton_, &QPushButton::clicked, this, [this] { emit duplicatePressed(true); });
    connect(deleteButton_, &QPushButton::clicked, this, &TransformPanel::deletePressed);

    // One group across the three choices and the five bend buttons makes them exclude one another,
    // and gives showChoice() the checked button to clear. None is checked at the start, so
    // choice() begins as Other.
    group_ = new QButtonGroup(this);
    for (QRadioButton *r : {moveChoice_, growChoice_, thickenChoice_, bendTop_, bendCentre_, bendBottom_,
                            bendLeft_, bendRight_}) {
        group_->addButton(r);
        // Uses clicked and not toggled: setChecked() in showChoice() does not emit clicked, so
        // showing a choice is not reported back as a user's pick. The check state is already
        // updated when clicked arrives, so choice() and bendSide() read the new one.
        connect(r, &QRadioButton::clicked, this, [this] { emit choiceChosen(choice(), bendSide()); });
    }
}

TransformChoice TransformPanel::choice() const
{
    if (moveChoice_->isChecked())
        return TransformChoice::Move;
    if (growChoice_->isChecked())
        return TransformChoice::Grow;
    if (thickenChoice_->isChecked())
        return TransformChoice::Thicken;
    // With none of the three choices checked, either a bend button is checked or nothing is; the
    // latter counts as Other.
    return bendSide() == BendSide::None ? TransformChoice::Other : TransformChoice::Bend;
}

// Gives None when no bend button is checked, also while move, grow or thicken is. The order of the
// table does not matter, since the group lets one button be checked at most.
BendSide TransformPanel::bendSide() const
{
    const std::pair<QRadioButton *, BendSide> bends[] = {
        {bendCentre_, BendSide::Center}, {bendLeft_, BendSide::Left}, {bendRight_, BendSide::Right},
        {bendTop_, BendSide::Top},    {bendBottom_, BendSide::Bottom}};
    for (const auto &[r, side] : bends)
        if (r->isChecked())
            return side;
    return BendSide::None;
}

// Other leaves r null, which means that no button should stay checked.
void TransformPanel::showChoice(TransformChoice choice, BendSide side)
{
    QRadioButton *r = nullptr;
    switch (choice) {
    case TransformChoice::Move: r = moveChoice_; break;
    case TransformChoice::Grow: r = growChoice_; break;
    case TransformChoice::Thicken: r = thickenChoice_; break;
    case TransformChoice::Bend:
        switch (side) {
        case BendSide::Left: r = bendLeft_; break;
        case BendSide::Right: r = bendRight_; break;
        case BendSide::Top: r = bendTop_; break;
        case BendSide::Bottom: r = bendBottom_; break;
        // A bend without one of the four outer sides goes to the centre button, so after showing a
        // bend with None, bendSide() answers Center.
        default: r = bendCentre_; break;
        }
        break;
    case TransformChoice::Other: break;
    }
    if (r) {
        r->setChecked(true);
    } else if (QAbstractButton *checked = group_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for this one step. It has to be restored afterwards, or several choices could be checked
        // together.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

} // namespace hanko::ui
