#include "sources/ui/name_entry_window.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/guide_window.h"
#include "app/name_panel.h"
#include "app/named_widget.h"
#include "app/window_table.h"
#include "sources/name_request.h"

namespace hanko::ui {

NameEntryWindow::NameEntryWindow(WindowTable &table) : TaskWindow(table)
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
    connect(Button1, &QPushButton::clicked, this, &NameEntryWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &NameEntryWindow::Button2Click);
}

void NameEntryWindow::FormActivate()
{
    const NameEntryLabels l = nameEntryLabels(table_.Form2->ComboBox2->currentIndex());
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
    FormActivate();
}

void NameEntryWindow::changeEvent(QEvent *e)
{
    TaskWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void NameEntryWindow::Button1Click()
{
    EditorWindow *editor = table_.Form2;
    editor->Panel7->Edit1->setText(Edit1->text());
    editor->Panel7->Edit2->setText(Edit2->text());
    editor->Panel7->ComboBox3->setCurrentIndex(ComboBox1->currentIndex());
    editor->Panel7->ComboBox13->setCurrentIndex(ComboBox2->currentIndex());
    handOver(this, editor);
    // A failed build has shown its own error; there is nothing to rework.
    if (!editor->Button1Click())
        return;
    inform(editor, QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。"));
}

void NameEntryWindow::Button2Click() { handOver(this, table_.form_assist); }

} // namespace hanko::ui
