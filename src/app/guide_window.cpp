#include "app/guide_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/window_table.h"
#include "editor/canvas_widget.h"
#include "document/hanko_error.h"
#include "machine/ui/machine_window.h"
#include "shop/ui/material_window.h"
#include "shop/ui/order_browser_window.h"
#include "sources/ui/camera_window.h"
#include "sources/ui/import_window.h"
#include "sources/ui/name_entry_window.h"

namespace hanko::ui {

GuideWindow::GuideWindow(WindowTable &table) : table_(table)
{
    setupWindow(this, "form_assist", QStringLiteral("モリベル"), 383, 610);
    auto *column = new QVBoxLayout(this);
    auto add = [&](QPushButton *&b, const char *name, const QString &text, void (GuideWindow::*slot)()) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        column->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add(Button6, "Button6", QStringLiteral("1a.ファイルを開く"), &GuideWindow::Button6Click);
    add(Button1, "Button1", QStringLiteral("1b.印材サイズを決める"), &GuideWindow::Button1Click);
    add(Button2, "Button2", QStringLiteral("2a.文字を入力する"), &GuideWindow::Button2Click);
    add(Button3, "Button3", QStringLiteral("2b.画像データから作成する"), &GuideWindow::Button3Click);
    add(Button4, "Button4", QStringLiteral("2c.カメラ撮影から作成する"), &GuideWindow::Button4Click);
    Button4->hide();
    add(Button11, "Button11", QStringLiteral("3.データを加工・修正する"), &GuideWindow::Button11Click);
    add(Button8, "Button8", QStringLiteral("4.データを保存する"), &GuideWindow::Button8Click);
    add(Button7, "Button7", QStringLiteral("5.データをアップロードし、彫刻を申し込む"), &GuideWindow::Button7Click);
    add(Button9, "Button9", QStringLiteral("6.ショッピングカートを確認する"), &GuideWindow::Button9Click);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumHeight(120);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    column->addWidget(Image1, 1);
    Button10 = new QPushButton(QStringLiteral("7.アプリを終了する"), this);
    Button10->setObjectName(QStringLiteral("Button10"));
    column->addWidget(Button10);
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
}

void GuideWindow::Button6Click()
{
    EditorWindow *editor = table_.Form2;
    handOver(this, editor);
    editor->MenuItem6Click();
    editor->preview();
    editor->Button16Click();
}

void GuideWindow::Button1Click() { handOver(this, table_.Form_inzaiselect); }
void GuideWindow::Button2Click() { handOver(this, table_.Form_mojiire); }

void GuideWindow::Button3Click()
{
    handOver(this, table_.Form2);
    handOver(table_.Form2, table_.Form_camera);
}

void GuideWindow::Button4Click() { handOver(this, table_.Form_camera0); }

void GuideWindow::Button11Click()
{
    handOver(this, table_.Form2);
    table_.Form2->activateWindow();
    table_.Form2->FormActivate();
}

void GuideWindow::Button8Click()
{
    table_.Form2->MenuItem7Click();
    show();
}

void GuideWindow::Button7Click()
{
    handOver(this, table_.Form2);
    table_.Form2->canvas()->update();
}

void GuideWindow::Button9Click() { handOver(this, table_.Form3); }

void GuideWindow::Image1Click()
{
    table_.Form2->show();
    table_.Form2->Button51Click();
    show();
    table_.Form2->hide();
}

bool GuideWindow::Button10Click()
{
    try {
        table_.Form2->Button56Click();
    } catch (const HankoError &e) {
        fail(this, e.message());
        return false;
    }
    table_.terminate();
    return true;
}

void GuideWindow::closeEvent(QCloseEvent *e)
{
    if (Button10Click())
        e->accept();
    else
        e->ignore();
}

bool GuideWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease) {
        Image1Click();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace hanko::ui
