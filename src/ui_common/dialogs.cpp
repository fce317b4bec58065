#include "ui_common/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>

namespace hanko::ui {

namespace {
void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}
bool askBox(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}
QString openDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getOpenFileName(parent, QString(), suggested);
}
QString saveDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, QString(), suggested);
}
} // namespace

Dialogs::MessageFn &Dialogs::message()
{
    static MessageFn fn = showBox;
    return fn;
}
Dialogs::QuestionFn &Dialogs::question()
{
    static QuestionFn fn = askBox;
    return fn;
}
Dialogs::FileFn &Dialogs::openFile()
{
    static FileFn fn = openDialog;
    return fn;
}
Dialogs::FileFn &Dialogs::saveFile()
{
    static FileFn fn = saveDialog;
    return fn;
}
void Dialogs::restoreDefaults()
{
    message() = showBox;
    question() = askBox;
    openFile() = openDialog;
    saveFile() = saveDialog;
}

} // namespace hanko::ui
