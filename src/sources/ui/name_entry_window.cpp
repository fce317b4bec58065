/*
 * Builds the form for surname, given name, typeface and direction, and passes the entries to the
 * editor through the navigator. The material chosen in the workspace decides the label texts and
 * whether the second name field is visible, so both are refreshed when the window is shown and
 * when it becomes active. OK and Return in either name field run the same submit step. Escape and
 * the cancel button both go back to the guide.
 */
#include "sources/ui/name_entry_window.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sources/name_request.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

// The two name labels get provisional texts here; updateLabels() replaces them with those for the
// chosen material when the window is shown.
NameEntryWindow::NameEntryWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_mojiire", QStringLiteral("文字入れ"), 640, 480);
    auto *column = new QVBoxLayout(this);
    auto *rows = new QFormLayout;
    surnameLabel_ = named(new QLabel(QStringLiteral("姓"), this), "Label1");
    surnameEdit_ = named(new QLineEdit(this), "Edit1");
    givenNameLabel_ = named(new QLabel(QStringLiteral("名"), this), "Label2");
    givenNameEdit_ = named(new QLineEdit(this), "Edit2");
    typefaceLabel_ = named(new QLabel(QStringLiteral("書体"), this), "Label3");
    typefaceCombo_ = named(new QComboBox(this), "ComboBox1");
    // submitName() passes on the row index, not the text, so the order of typefaceItems(), and of
    // directionItems() below, is part of what the request means.
    typefaceCombo_->addItems(typefaceItems());
    typefaceCombo_->setCurrentIndex(0);
    directionLabel_ = named(new QLabel(QStringLiteral("字の向き"), this), "Label4");
    directionCombo_ = named(new QComboBox(this), "ComboBox2");
    directionCombo_->addItems(directionItems());
    directionCombo_->setCurrentIndex(0);
    // Each label names its field, for the keyboard and assistive tools.
    surnameLabel_->setBuddy(surnameEdit_);
    givenNameLabel_->setBuddy(givenNameEdit_);
    typefaceLabel_->setBuddy(typefaceCombo_);
    directionLabel_->setBuddy(directionCombo_);
    rows->addRow(surnameLabel_, surnameEdit_);
    rows->addRow(givenNameLabel_, givenNameEdit_);
    rows->addRow(typefaceLabel_, typefaceCombo_);
    rows->addRow(directionLabel_, directionCombo_);
    column->addLayout(rows);
    column->addStretch();
    auto *bar = new QHBoxLayout;
    cancelButton_ = named(new QPushButton(QStringLiteral("キャンセル"), this), "Button2");
    okButton_ = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    bar->addWidget(cancelButton_);
    bar->addStretch();
    bar->addWidget(okButton_);
    column->addLayout(bar);
    okButton_->setDefault(true);
    connect(surnameEdit_, &QLineEdit::returnPressed, this, &NameEntryWindow::submitName);
    connect(givenNameEdit_, &QLineEdit::returnPressed, this, &NameEntryWindow::submitName);
    connect(okButton_, &QPushButton::clicked, this, &NameEntryWindow::submitName);
    connect(cancelButton_, &QPushButton::clicked, this, &NameEntryWindow::cancel);
    // The action belongs to the window itself, so Escape works whichever field has the focus.
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, &NameEntryWindow::cancel);
    addAction(escape);
}

void NameEntryWindow::updateLabels()
{
    // With one field the given name is cleared as well as hidden; otherwise text typed earlier for
    // a two-field size would still go out in request.mei.
    const NameEntryLabels l = nameEntryLabels(workspace_.materialIndex());
    surnameLabel_->setText(l.label1);
    givenNameLabel_->setText(l.label2);
    if (!l.twoFields)
        givenNameEdit_->clear();
    givenNameEdit_->setVisible(l.twoFields);
    givenNameLabel_->setVisible(l.twoFields);
}

void NameEntryWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    updateLabels();
}

// A window that stayed visible gets no show event when the user comes back to it, so activation
// refreshes the labels too. Losing activation sends the same event type, hence the
// isActiveWindow() test.
void NameEntryWindow::changeEvent(QEvent *e)
{
    TaskWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        updateLabels();
}

void NameEntryWindow::submitName()
{
    // An empty name would only make an empty seal.
    if (surnameEdit_->text().trimmed().isEmpty() && givenNameEdit_->text().trimmed().isEmpty()) {
        warn(this, QStringLiteral("名前を入力してください"));
        surnameEdit_->setFocus();
        return;
    }
    // Trimming serves only the emptiness test above: the texts go out as typed, with any spaces
    // around them.
    NameRequest request;
    request.sei = surnameEdit_->text();
    request.mei = givenNameEdit_->text();
    request.typeface = typefaceCombo_->currentIndex();
    request.direction = directionCombo_->currentIndex();
    request.sizeItem = workspace_.materialItem();
    navigator_.showEditorWithName(this, request);
}

void NameEntryWindow::cancel() { navigator_.showGuide(this); }

} // namespace hanko::ui
