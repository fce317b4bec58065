#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "ui_common/dialogs.h"
#include "ui_common/print_design.h"
#include "ui_common/navigator.h"

namespace hanko::test {

// A control of a window by its designer name (objectName), as a user's tool
// would find it; the test fails (by exception) when there is none of that type.
template <typename T>
T *findControl(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no control ") + name);
    return found;
}

// A navigator that records every hand-over ("showMachine:10") and, like the
// window table, hides the window it came from.
class RecordingNavigator : public ui::Navigator {
public:
    QStringList calls;
    NameRequest lastName;
    QImage lastPicture;

    void showGuide(QWidget *from) override { record(QStringLiteral("showGuide"), from); }
    void showEditor(QWidget *from) override { record(QStringLiteral("showEditor"), from); }
    void showEditorForEditing(QWidget *from) override { record(QStringLiteral("showEditorForEditing"), from); }
    void showEditorWithName(QWidget *from, const NameRequest &request) override
    {
        lastName = request;
        record(QStringLiteral("showEditorWithName"), from);
    }
    void showMachine(QWidget *from, const QString &diameter) override
    {
        record(QStringLiteral("showMachine:") + diameter, from);
    }
    void showNameEntry(QWidget *from) override { record(QStringLiteral("showNameEntry"), from); }
    void showImport(QWidget *from) override { record(QStringLiteral("showImport"), from); }
    void showImportWithPicture(QWidget *from, const QImage &picture) override
    {
        lastPicture = picture;
        record(QStringLiteral("showImportWithPicture"), from);
    }
    void showCamera(QWidget *from) override { record(QStringLiteral("showCamera"), from); }
    void showMaterial(QWidget *from) override { record(QStringLiteral("showMaterial"), from); }
    void showOrderBrowser(QWidget *from) override { record(QStringLiteral("showOrderBrowser"), from); }
    void showEditorForOrder(QWidget *from) override { record(QStringLiteral("showEditorForOrder"), from); }
    void showOrderPage(QWidget *from, const QString &pagePath) override
    {
        record(QStringLiteral("showOrderPage:") + pagePath, from);
    }
    void showCart(QWidget *from) override { record(QStringLiteral("showCart"), from); }
    void quit() override { calls << QStringLiteral("quit"); }

private:
    void record(const QString &call, QWidget *from)
    {
        calls << call;
        if (from)
            from->hide();
    }
};

// Every dialog hook answered by a failure of the test: a dialog the test did
// not answer would otherwise open a real modal box and wait for a person.
// The test main seals them before and after every test, so that no hook a
// test installed (capturing its locals) outlives it.
inline void sealDialogs()
{
    const auto unanswered = [](const char *what, const QString &text) {
        ADD_FAILURE() << "a real " << what << " would open: " << text.toStdString();
    };
    ui::Dialogs::message() = [=](QWidget *, QMessageBox::Icon, const QString &text) { unanswered("message box", text); };
    ui::Dialogs::question() = [=](QWidget *, const QString &text) {
        unanswered("question", text);
        return false;
    };
    ui::Dialogs::choice() = [=](QWidget *, const QString &text, const QStringList &) {
        unanswered("question", text);
        return -1;
    };
    const auto file = [=](const char *what) {
        return [=](QWidget *, const QString &suggested) {
            unanswered(what, suggested);
            return QString();
        };
    };
    ui::Dialogs::openFile() = file("open dialog");
    ui::Dialogs::openPicture() = file("picture dialog");
    ui::Dialogs::saveFile() = file("save dialog");
    ui::PrintDialog::choose() = [=](QWidget *, QPrinter &) {
        unanswered("print dialog", QString());
        return false;
    };
}

// Message boxes recorded instead of shown, for the life of the guard.
class RecordedMessages {
public:
    RecordedMessages() : previous_(ui::Dialogs::message())
    {
        ui::Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { texts << text; };
    }
    ~RecordedMessages() { ui::Dialogs::message() = previous_; }
    RecordedMessages(const RecordedMessages &) = delete;
    RecordedMessages &operator=(const RecordedMessages &) = delete;
    QStringList texts;

private:
    ui::Dialogs::MessageFn previous_;
};

} // namespace hanko::test
