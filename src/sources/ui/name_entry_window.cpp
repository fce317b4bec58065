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

NameEntryWindow::NameEntryWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_mojiire", QStringLiteral("文字入れ"), 640, 480);
    auto *column = new QVBoxLayout(this);
    auto *rows = new QFormLayout;
    Label1 = named(new QLabel(QStringLiteral("姓"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Label2 = named(new QLabel(QStringLiteral("名"), this), "Label2");
    Edit2 = named(new QLineEdit(this), "Edit2");
    Label3 = named(new QLabel(QStringLiteral("書体"), this), "Label3");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->addItems(typefaceItems());
    ComboBox1->setCurrentIndex(0);
    Label4 = named(new QLabel(QStringLiteral("字の向き"), this), "Label4");
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    ComboBox2->addItems(directionItems());
    ComboBox2->setCurrentIndex(0);
    // Each label names its field, for the keyboard and assistive tools.
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(ComboBox1);
    Label4->setBuddy(ComboBox2);
    rows->addRow(Label1, Edit1);
    rows->addRow(Label2, Edit2);
    rows->addRow(Label3, ComboBox1);
    rows->addRow(Label4, ComboBox2);
    column->addLayout(rows);
    column->addStretch();
    auto *bar = new QHBoxLayout;
    Button2 = named(new QPushButton(QStringLiteral("キャンセル"), this), "Button2");
    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    bar->addWidget(Button2);
    bar->addStretch();
    bar->addWidget(Button1);
    column->addLayout(bar);
    Button1->setDefault(true);
    connect(Edit1, &QLineEdit::returnPressed, this, &NameEntryWindow::submitName);
    connect(Edit2, &QLineEdit::returnPressed, this, &NameEntryWindow::submitName);
    connect(Button1, &QPushButton::clicked, this, &NameEntryWindow::submitName);
    connect(Button2, &QPushButton::clicked, this, &NameEntryWindow::cancel);
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, &NameEntryWindow::cancel);
    addAction(escape);
}

void NameEntryWindow::updateLabels()
{
    const NameEntryLabels l = nameEntryLabels(workspace_.materialIndex());
    Label1->setText(l.label1);
    Label2->setText(l.label2);
    if (!l.twoFields)
        Edit2->clear();
    Edit2->setVisible(l.twoFields);
    Label2->setVisible(l.twoFields);
}

void NameEntryWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    updateLabels();
}

void NameEntryWindow::changeEvent(QEvent *e)
{
    TaskWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        updateLabels();
}

void NameEntryWindow::submitName()
{
    // An empty name would only make an empty seal.
    if (Edit1->text().trimmed().isEmpty() && Edit2->text().trimmed().isEmpty()) {
        warn(this, QStringLiteral("名前を入力してください"));
        Edit1->setFocus();
        return;
    }
    NameRequest request;
    request.sei = Edit1->text();
    request.mei = Edit2->text();
    request.typeface = ComboBox1->currentIndex();
    request.direction = ComboBox2->currentIndex();
    request.sizeItem = workspace_.materialItem();
    navigator_.showEditorWithName(this, request);
}

void NameEntryWindow::cancel() { navigator_.showGuide(this); }

} // namespace hanko::ui
