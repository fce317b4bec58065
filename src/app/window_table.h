#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

class GuideWindow;
class EditorWindow;
class ImportWindow;
class CameraWindow;
class NameEntryWindow;
class OrderBrowserWindow;
class MaterialWindow;
class MachineWindow;

// Owns the workspace and the eight windows, created once in this order and
// kept to the end, and moves the user between them.
class WindowTable : public Navigator {
public:
    WindowTable();
    ~WindowTable() override;
    WindowTable(const WindowTable &) = delete;
    WindowTable &operator=(const WindowTable &) = delete;

    Workspace &workspace() { return workspace_; }

    // Shows the main window.
    void start();
    // Ends the program (the event loop); tests replace it.
    std::function<void()> terminate;

    // A window by its type, for tests of the whole road.
    template <class W>
    W *find() const
    {
        for (const auto &w : owned_)
            if (auto *found = qobject_cast<W *>(w.get()))
                return found;
        return nullptr;
    }

    void showGuide(QWidget *from) override;
    void showEditor(QWidget *from) override;
    void showEditorForEditing(QWidget *from) override;
    void showEditorWithName(QWidget *from, const NameRequest &request) override;
    void showMachine(QWidget *from, const QString &diameter) override;
    void showNameEntry(QWidget *from) override;
    void showImport(QWidget *from) override;
    void showImportWithPicture(QWidget *from, const QImage &picture) override;
    void showCamera(QWidget *from) override;
    void showMaterial(QWidget *from) override;
    void showOrderBrowser(QWidget *from) override;
    void showEditorForOrder(QWidget *from) override;
    void showOrderPage(QWidget *from, const QString &pagePath) override;
    void showCart(QWidget *from) override;
    void quit() override;

private:
    Workspace workspace_;
    std::vector<std::unique_ptr<QWidget>> owned_;
    GuideWindow *guide_ = nullptr;
    EditorWindow *editor_ = nullptr;
    ImportWindow *import_ = nullptr;
    CameraWindow *camera_ = nullptr;
    NameEntryWindow *nameEntry_ = nullptr;
    OrderBrowserWindow *orderBrowser_ = nullptr;
    MaterialWindow *material_ = nullptr;
    MachineWindow *machine_ = nullptr;
};

} // namespace hanko::ui
