#pragma once
#include <QAction>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "ui_common/dialogs.h"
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

// Message boxes recorded instead of shown, for the life of the guard.
class RecordedMessages {
public:
    RecordedMessages()
    {
        ui::Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { texts << text; };
    }
    ~RecordedMessages() { ui::Dialogs::restoreDefaults(); }
    RecordedMessages(const RecordedMessages &) = delete;
    RecordedMessages &operator=(const RecordedMessages &) = delete;
    QStringList texts;
};

} // namespace hanko::test
