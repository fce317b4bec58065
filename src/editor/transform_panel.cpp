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
    auto arrow = [this](const char *name, const QString &text) {
        auto *b = named(new QPushButton(text, this), name);
        b->setMinimumSize(44, 30);
        b->setAutoRepeat(true); // held down, an arrow keeps stepping
        return b;
    };
    Button3 = arrow("Button3", QStringLiteral("↑"));
    Button4 = arrow("Button4", QStringLiteral("↓"));
    Button5 = arrow("Button5", QStringLiteral("←"));
    Button6 = arrow("Button6", QStringLiteral("→"));
    Button7 = named(new QPushButton(QStringLiteral("ＯＫ"), this), "Button7");
    Button7->setMinimumSize(44, 30);
    arrows->addWidget(Button3, 0, 1);
    arrows->addWidget(Button5, 1, 0);
    arrows->addWidget(Button7, 1, 1);
    arrows->addWidget(Button6, 1, 2);
    arrows->addWidget(Button4, 2, 1);
    row->addLayout(arrows);

    auto *choices = new QVBoxLayout;
    RadioButton5 = named(new QRadioButton(QStringLiteral("移動"), this), "RadioButton5");
    RadioButton6 = named(new QRadioButton(QStringLiteral("拡大"), this), "RadioButton6");
    RadioButton12 = named(new QRadioButton(QStringLiteral("線太"), this), "RadioButton12");
    for (QWidget *w : {RadioButton5, RadioButton6, RadioButton12})
        choices->addWidget(w);
    row->addLayout(choices);

    auto *bend = new QGridLayout;
    bend->setSpacing(0);
    Label2 = named(new QLabel(QStringLiteral("湾曲"), this), "Label2");
    RadioButton17 = named(new QRadioButton(this), "RadioButton17");
    RadioButton11 = named(new QRadioButton(this), "RadioButton11");
    RadioButton18 = named(new QRadioButton(this), "RadioButton18");
    RadioButton15 = named(new QRadioButton(this), "RadioButton15");
    RadioButton16 = named(new QRadioButton(this), "RadioButton16");
    const std::pair<QRadioButton *, QString> tips[] = {
        {RadioButton17, QStringLiteral("湾曲（上）")}, {RadioButton11, QStringLiteral("湾曲（中央）")},
        {RadioButton18, QStringLiteral("湾曲（下）")}, {RadioButton15, QStringLiteral("湾曲（左）")},
        {RadioButton16, QStringLiteral("湾曲（右）")}};
    for (const auto &[button, tip] : tips) {
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
    bend->addWidget(Label2, 0, 0, 1, 3, Qt::AlignHCenter);
    bend->addWidget(RadioButton17, 1, 1);
    bend->addWidget(RadioButton15, 2, 0);
    bend->addWidget(RadioButton11, 2, 1);
    bend->addWidget(RadioButton16, 2, 2);
    bend->addWidget(RadioButton18, 3, 1);
    row->addLayout(bend);
    row->addStretch();

    Panel9 = named(new QWidget(this), "Panel9");
    auto *hidden = new QHBoxLayout(Panel9);
    Button13 = named(new QPushButton(QStringLiteral("複製"), Panel9), "Button13");
    Button18 = named(new QPushButton(QStringLiteral("鏡複製"), Panel9), "Button18");
    Button19 = named(new QPushButton(QStringLiteral("削除"), Panel9), "Button19");
    for (QWidget *w : {Button13, Button18, Button19})
        hidden->addWidget(w);
    Panel9->hide();
    row->addWidget(Panel9);

    const std::pair<QPushButton *, Arrow> arrowButtons[] = {
        {Button3, Arrow::Up}, {Button4, Arrow::Down}, {Button5, Arrow::Left}, {Button6, Arrow::Right}};
    for (const auto &[b, a] : arrowButtons) {
        const Arrow pressed = a;
        connect(b, &QPushButton::clicked, this, [this, pressed] { emit arrowPressed(pressed); });
    }
    connect(Button7, &QPushButton::clicked, this, &TransformPanel::okPressed);
    connect(Button13, &QPushButton::clicked, this, [this] { emit duplicatePressed(false); });
    connect(Button18, &QPushButton::clicked, this, [this] { emit duplicatePressed(true); });
    connect(Button19, &QPushButton::clicked, this, &TransformPanel::deletePressed);

    group_ = new QButtonGroup(this);
    for (QRadioButton *r : {RadioButton5, RadioButton6, RadioButton12, RadioButton17, RadioButton11, RadioButton18,
                            RadioButton15, RadioButton16}) {
        group_->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this] { emit choiceChosen(choice(), bendSide()); });
    }
}

TransformChoice TransformPanel::choice() const
{
    if (RadioButton5->isChecked())
        return TransformChoice::Move;
    if (RadioButton6->isChecked())
        return TransformChoice::Grow;
    if (RadioButton12->isChecked())
        return TransformChoice::Thicken;
    return bendSide() == BendSide::None ? TransformChoice::Other : TransformChoice::Bend;
}

BendSide TransformPanel::bendSide() const
{
    const std::pair<QRadioButton *, BendSide> bends[] = {
        {RadioButton11, BendSide::Center}, {RadioButton15, BendSide::Left}, {RadioButton16, BendSide::Right},
        {RadioButton17, BendSide::Top},    {RadioButton18, BendSide::Bottom}};
    for (const auto &[r, side] : bends)
        if (r->isChecked())
            return side;
    return BendSide::None;
}

void TransformPanel::showChoice(TransformChoice choice, BendSide side)
{
    QRadioButton *r = nullptr;
    switch (choice) {
    case TransformChoice::Move: r = RadioButton5; break;
    case TransformChoice::Grow: r = RadioButton6; break;
    case TransformChoice::Thicken: r = RadioButton12; break;
    case TransformChoice::Bend:
        switch (side) {
        case BendSide::Left: r = RadioButton15; break;
        case BendSide::Right: r = RadioButton16; break;
        case BendSide::Top: r = RadioButton17; break;
        case BendSide::Bottom: r = RadioButton18; break;
        default: r = RadioButton11; break;
        }
        break;
    case TransformChoice::Other: break;
    }
    if (r) {
        r->setChecked(true);
    } else if (QAbstractButton *checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

} // namespace hanko::ui
