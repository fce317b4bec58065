/*
 * Builds the form in which the user enters a name and picks typeface and direction, and converts
 * it to and from a NameRequest. The constructor lays out the controls on a two-row grid and
 * forwards the button's click as okPressed. setRequest fills the same four controls that request
 * reads back, while the size list comes from outside through showSizeList.
 */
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
    sizeLabel_ = named(new QLabel(QStringLiteral("印材のサイズ"), this), "Label5");
    typefaceLabel_ = named(new QLabel(QStringLiteral("書体"), this), "Label6");
    typefaceList_ = named(new QComboBox(this), "ComboBox3");
    typefaceList_->addItems(typefaceItems());
    typefaceList_->setCurrentIndex(0);
    directionLabel_ = named(new QLabel(QStringLiteral("字の向き"), this), "Label7");
    directionList_ = named(new QComboBox(this), "ComboBox13");
    directionList_->addItems(directionItems());
    directionList_->setCurrentIndex(0);
    surnameLabel_ = named(new QLabel(QStringLiteral("姓"), this), "Label8");
    surnameEdit_ = named(new QLineEdit(this), "Edit1");
    givenNameLabel_ = named(new QLabel(QStringLiteral("名"), this), "Label9");
    givenNameEdit_ = named(new QLineEdit(this), "Edit2");
    okButton_ = named(new QPushButton(QStringLiteral("ＯＫ"), this), "Button1");
    grid_->addWidget(sizeLabel_, 0, 0);
    grid_->addWidget(typefaceLabel_, 0, 2);
    grid_->addWidget(typefaceList_, 0, 3);
    grid_->addWidget(directionLabel_, 0, 4);
    grid_->addWidget(directionList_, 0, 5);
    grid_->addWidget(surnameLabel_, 1, 0);
    grid_->addWidget(surnameEdit_, 1, 1);
    grid_->addWidget(givenNameLabel_, 1, 2);
    grid_->addWidget(givenNameEdit_, 1, 3);
    grid_->addWidget(okButton_, 1, 5);
    connect(okButton_, &QPushButton::clicked, this, &NamePanel::okPressed);
}

// Typeface and direction travel as list positions, so reordering typefaceItems() or
// directionItems() changes what a stored number means. The texts are passed on untrimmed and may
// be empty.
NameRequest NamePanel::request() const
{
    NameRequest r;
    r.sei = surnameEdit_->text();
    r.mei = givenNameEdit_->text();
    r.typeface = typefaceList_->currentIndex();
    r.direction = directionList_->currentIndex();
    return r;
}

void NamePanel::setRequest(const NameRequest &request)
{
    surnameEdit_->setText(request.sei);
    givenNameEdit_->setText(request.mei);
    // An index outside the list leaves nothing selected, and request() then returns -1 for it.
    typefaceList_->setCurrentIndex(request.typeface);
    directionList_->setCurrentIndex(request.direction);
}

void NamePanel::showSizeList(QComboBox *sizeList)
{
    // Row 0, column 1 is left free by the constructor for this list. Adding it makes this panel
    // its parent, and so its owner.
    grid_->addWidget(sizeList, 0, 1);
    // Changing a widget's parent hides it, and one hidden explicitly stays so until shown.
    sizeList->show();
}

} // namespace hanko::ui
