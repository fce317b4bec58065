#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace hanko::ui {

// Every modal box and file dialog of the windows goes through here, so that
// tests can answer them without a person (the defaults show the real ones).
struct Dialogs {
    using MessageFn = std::function<void(QWidget *parent, QMessageBox::Icon icon, const QString &text)>;
    using FileFn = std::function<QString(QWidget *parent, const QString &suggested)>;
    using QuestionFn = std::function<bool(QWidget *parent, const QString &text)>;

    // A question with the given buttons; the index of the one chosen. The
    // last button must change nothing ("キャンセル"): Esc and the close box choose it.
    using ChoiceFn = std::function<int(QWidget *parent, const QString &text, const QStringList &buttons)>;

    static MessageFn &message();
    // A yes/no question ("はい" / "いいえ"); true for yes.
    static QuestionFn &question();
    static FileFn &openFile();
    // A picture to import: every format the import reads.
    static FileFn &openPicture();
    static FileFn &saveFile();
    static ChoiceFn &choice();
    static void restoreDefaults();
};

inline void inform(QWidget *parent, const QString &text)
{
    Dialogs::message()(parent, QMessageBox::Information, text);
}
inline void warn(QWidget *parent, const QString &text) { Dialogs::message()(parent, QMessageBox::Warning, text); }
inline void fail(QWidget *parent, const QString &text) { Dialogs::message()(parent, QMessageBox::Critical, text); }
inline int ask(QWidget *parent, const QString &text, const QStringList &buttons)
{
    return Dialogs::choice()(parent, text, buttons);
}
inline bool ask(QWidget *parent, const QString &text) { return Dialogs::question()(parent, text); }

} // namespace hanko::ui
