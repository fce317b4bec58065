#include "editor/transform_panel.h"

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
}

} // namespace hanko::ui
