#include "editor/name_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui_common/named_widget.h"
#include "sources/name_request.h"

namespace hanko::ui {

NamePanel::NamePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel7"));
    grid_ = new QGridLayout(this);
    Label5 = named(new QLabel(QStringLiteral("印材のサイズ"), this), "Label5");
    Label6 = named(new QLabel(QStringLiteral("書体"), this), "Label6");
    ComboBox3 = named(new QComboBox(this), "ComboBox3");
    ComboBox3->addItems(typefaceItems());
    ComboBox3->setCurrentIndex(0);
    Label7 = named(new QLabel(QStringLiteral("字の向き"), this), "Label7");
    ComboBox13 = named(new QComboBox(this), "ComboBox13");
    ComboBox13->addItems(directionItems());
    ComboBox13->setCurrentIndex(0);
    Label8 = named(new QLabel(QStringLiteral("姓"), this), "Label8");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Label9 = named(new QLabel(QStringLiteral("名"), this), "Label9");
    Edit2 = named(new QLineEdit(this), "Edit2");
    Button1 = named(new QPushButton(QStringLiteral("ＯＫ"), this), "Button1");
    grid_->addWidget(Label5, 0, 0);
    grid_->addWidget(Label6, 0, 2);
    grid_->addWidget(ComboBox3, 0, 3);
    grid_->addWidget(Label7, 0, 4);
    grid_->addWidget(ComboBox13, 0, 5);
    grid_->addWidget(Label8, 1, 0);
    grid_->addWidget(Edit1, 1, 1);
    grid_->addWidget(Label9, 1, 2);
    grid_->addWidget(Edit2, 1, 3);
    grid_->addWidget(Button1, 1, 5);
    connect(Button1, &QPushButton::clicked, this, &NamePanel::okPressed);
}

NameRequest NamePanel::request() const
{
    NameRequest r;
    r.sei = Edit1->text();
    r.mei = Edit2->text();
    r.typeface = ComboBox3->currentIndex();
    r.direction = ComboBox13->currentIndex();
    return r;
}

void NamePanel::setRequest(const NameRequest &request)
{
    Edit1->setText(request.sei);
    Edit2->setText(request.mei);
    ComboBox3->setCurrentIndex(request.typeface);
    ComboBox13->setCurrentIndex(request.direction);
}

void NamePanel::showSizeList(QComboBox *sizeList)
{
    grid_->addWidget(sizeList, 0, 1);
    sizeList->show();
}

} // namespace hanko::ui
