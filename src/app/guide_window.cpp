#include "app/guide_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/hanko_error.h"
#include "ui_common/design_files.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

GuideWindow::GuideWindow(Workspace &workspace, Navigator &navigator)
    : workspace_(workspace), navigator_(navigator)
{
    setupWindow(this, "form_assist", QStringLiteral("モリベル"), 383, 610);
    auto *column = new QVBoxLayout(this);
    auto add = [&](QPushButton *&b, const char *name, const QString &text, void (GuideWindow::*slot)()) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        column->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add(Button6, "Button6", QStringLiteral("1a.ファイルを開く"), &GuideWindow::openDesignFile);
    add(Button1, "Button1", QStringLiteral("1b.印材サイズを決める"), &GuideWindow::chooseMaterial);
    add(Button2, "Button2", QStringLiteral("2a.文字を入力する"), &GuideWindow::enterName);
    add(Button3, "Button3", QStringLiteral("2b.画像データから作成する"), &GuideWindow::importImage);
    add(Button4, "Button4", QStringLiteral("2c.カメラ撮影から作成する"), &GuideWindow::takePhoto);
    Button4->hide();
    add(Button11, "Button11", QStringLiteral("3.データを加工・修正する"), &GuideWindow::editDesign);
    add(Button8, "Button8", QStringLiteral("4.データを保存する"), &GuideWindow::saveDesign);
    add(Button7, "Button7", QStringLiteral("5.データをアップロードし、彫刻を申し込む"), &GuideWindow::orderEngraving);
    add(Button9, "Button9", QStringLiteral("6.ショッピングカートを確認する"), &GuideWindow::showCart);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumHeight(120);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    column->addWidget(Image1, 1);
    Button10 = new QPushButton(QStringLiteral("7.アプリを終了する"), this);
    Button10->setObjectName(QStringLiteral("Button10"));
    column->addWidget(Button10);
    connect(Button10, &QPushButton::clicked, this, [this] { quitApplication(); });
}

void GuideWindow::openDesignFile()
{
    openDesignWithDialog(this, workspace_);
    workspace_.renderImpression();
    update();
}

void GuideWindow::chooseMaterial() { navigator_.showMaterial(this); }
void GuideWindow::enterName() { navigator_.showNameEntry(this); }
void GuideWindow::importImage() { navigator_.showImport(this); }
void GuideWindow::takePhoto() { navigator_.showCamera(this); }
void GuideWindow::editDesign() { navigator_.showEditorForEditing(this); }

void GuideWindow::saveDesign()
{
    saveImageWithDialog(this, workspace_, [this] { return workspace_.document().bmp1; });
}

void GuideWindow::orderEngraving() { navigator_.showEditorForOrder(this); }
void GuideWindow::showCart() { navigator_.showCart(this); }

void GuideWindow::saveImpression()
{
    saveImageWithDialog(this, workspace_, [this] { return workspace_.impression(); });
}

bool GuideWindow::quitApplication()
{
    try {
        workspace_.saveForNextStart();
    } catch (const HankoError &e) {
        fail(this, e.message());
        return false;
    }
    navigator_.quit();
    return true;
}

void GuideWindow::closeEvent(QCloseEvent *e)
{
    if (quitApplication())
        e->accept();
    else
        e->ignore();
}

bool GuideWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease) {
        saveImpression();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace hanko::ui
