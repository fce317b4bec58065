#pragma once
#include "editor/editor_commands.h"
#include <QWidget>
#include <functional>
#include <map>

class QAction;
class QPushButton;

namespace hanko::ui {

// The editor's drawer ("Panel14"): a stack of full-width buttons that drops
// down under the tool bar, one page of buttons per command group. Command
// buttons close the drawer and trigger the same actions as the menu bar.
class Drawer : public QWidget {
    Q_OBJECT
public:
    // actionFor: the editor's action of a command (nullptr hides the button);
    // transformMode: whether a selection floats.
    Drawer(QWidget *parent, std::function<QAction *(EditorCommand)> actionFor,
           std::function<bool()> transformMode);

    // The drawer button: sizes the pages, opens on the main menu (or on the
    // transforming edit page while a selection floats), or closes.
    void toggle();
    void close();

    QWidget *page(const QString &name) const;
    QPushButton *button(const QString &name) const;
    // The page shown, or nullptr while the drawer is closed.
    QWidget *currentPage() const { return shownPage_; }
    bool isOpen() const { return shownPage_ != nullptr; }

signals:
    // The drawer's height changed (0 when closed): the window places it.
    void resized();

private:
    void showPage(QWidget *page, int height);
    int summedHeight(std::initializer_list<const char *> buttons) const;
    void sizePages();
    void openEditPage();

    std::function<QAction *(EditorCommand)> actionFor_;
    std::function<bool()> transformMode_;
    std::map<QString, QWidget *> pages_;
    std::map<QString, QPushButton *> buttons_;
    std::map<QString, int> heights_;
    QWidget *shownPage_ = nullptr;
};

} // namespace hanko::ui
