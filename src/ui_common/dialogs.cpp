#include "ui_common/dialogs.h"

#include <QApplication>
#include <QAbstractButton>
#include <QPushButton>
#include <QFileDialog>
#include <QPushButton>

#include "base/bounded_image.h"
#include "base/data_folder.h"

namespace hanko::ui {

namespace {
void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}
// The name last chosen, or the program's folder the first time.
QString startingPoint(const QString &suggested)
{
    // A suggestion such as "*.png" is a pattern, not a file, so it leads to the data folder; a
    // real path is passed on and the dialog opens at that file.
    if (suggested.isEmpty() || suggested.startsWith(QLatin1Char('*')))
        return dataDir();
    return suggested;
}

bool yesNoBox(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    // "いいえ" is the default button, so pressing Return without reading does not agree to anything.
    box.setDefaultButton(box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}

// The filter also offers all files, so a name returned here need not be a design; the caller has
// to check the contents. A cancelled dialog returns an empty name.
QString openDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("開く"), startingPoint(suggested),
                                        QStringLiteral("図案 (*.png *.bmp);;すべてのファイル (*)"));
}
QString pictureDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("画像を開く"), startingPoint(suggested),
                                        pictureFileFilter());
}
QString saveDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("保存"), startingPoint(suggested),
                                        QStringLiteral("PNG 画像 (*.png);;BMP 画像 (*.bmp)"));
}
int askBox(QWidget *parent, const QString &text, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    for (const QString &b : buttons)
        added << box.addButton(b, QMessageBox::ActionRole);
    box.exec();
    // The result is the position in buttons: with three choices, pressing the second gives 1. If
    // the box ends without one of them being pressed, indexOf() gives -1.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}
} // namespace

Dialogs::MessageFn &Dialogs::message()
{
    static MessageFn fn = showBox;
    return fn;
}
Dialogs::QuestionFn &Dialogs::question()
{
    static QuestionFn fn = yesNoBox;
    return fn;
}
Dialogs::FileFn &Dialogs::openFile()
{
    static FileFn fn = openDialog;
    return fn;
}
Dialogs::FileFn &Dialogs::openPicture()
{
    static FileFn fn = pictureDialog;
    return fn;
}
Dialogs::FileFn &Dialogs::saveFile()
{
    static FileFn fn = saveDialog;
    return fn;
}
Dialogs::ChoiceFn &Dialogs::choice()
{
    static ChoiceFn fn = askBox;
    return fn;
}
// A replacement stays in place for the whole process, so code that installs one must call this
// afterwards. A newly added accessor needs its line here too.
void Dialogs::restoreDefaults()
{
    message() = showBox;
    question() = yesNoBox;
    openFile() = openDialog;
    openPicture() = pictureDialog;
    saveFile() = saveDialog;
    choice() = askBox;
}

} // namespace hanko::ui
