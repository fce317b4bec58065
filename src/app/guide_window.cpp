/*
 * Shows the numbered steps as buttons around a live picture of the impression, and hands most
 * steps to the navigator, which brings up another window. The picture reads the shared workspace:
 * each refresh first renders the impression there, then runs the seal check, whose count of
 * findings the next paint draws as a tag. Refreshes come when the window is shown and when the
 * design changes while it is visible. Closing the window and the quit button take one path, which
 * saves the design before the program may end.
 */
#include "app/guide_window.h"

#include <QCloseEvent>
#include <algorithm>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "base/hanko_error.h"
#include "document/rounding.h"
#include "machine/seal_check.h"
#include "ui_common/design_files.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "ui_common/print_design.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {

// Draws the impression square, as wide as the control, centred vertically.
class ImpressionPicture : public QWidget {
public:
    ImpressionPicture(const Workspace &workspace, QWidget *parent) : QWidget(parent), workspace_(workspace)
    {
        setObjectName(QStringLiteral("Image1"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("クリックで印影を保存、右クリックで印刷"));
        setAccessibleName(QStringLiteral("印影"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QImage &impression = workspace_.impressionShown();
        const double w = width(), h = height();
        // QRect's second corner is inclusive, hence the -1. A control 200 wide and 300 high gives
        // rows 50 to 249, a square of 200.
        const QRect target(QPoint(0, roundToInt((h - w) / 2)), QPoint(roundToInt(w) - 1, roundToInt((h + w) / 2) - 1));
        // Without smoothing, the impression's pixels keep hard edges when scaled to the control.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, impression, impression.rect());
        if (findings_ > 0) {
            // A tag under the seal: the design has findings the editor's check explains.
            const QString tag = QStringLiteral("印影チェック %1 件").arg(findings_);
            QFont font = p.font();
            // The tag's text grows with the seal, but not below 10 pixels: a square of 180 gives
            // 15, one of 96 would give 8 and gets 10.
            font.setPixelSize(std::max(10, target.width() / 12));
            p.setFont(font);
            const QRect box = p.fontMetrics().boundingRect(tag).adjusted(-6, -3, 6, 3);
            // Only the padded box's size is used here; its own position is relative to the text
            // baseline. The tag sits in the lower right corner of the square.
            const QRect place(target.right() - box.width(), target.bottom() - box.height(), box.width(), box.height());
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 140, 0));
            p.drawRoundedRect(place, 4, 4);
            p.setPen(Qt::white);
            p.drawText(place, Qt::AlignCenter, tag);
        }
    }

public:
    // What the impression-level check finds in the design (the tool is the editor's matter).
    void checkDesign(const SealDesign &design, const QString &materialItem)
    {
        NcSettings s;
        // A material without a known diameter leaves the default of NcSettings in force.
        s.diameter = diameterOfMaterial(materialItem).value_or(s.diameter);
        QStringList sentences;
        try {
            // A blank face shows as one: only what the picture does not show is marked.
            findings_ = 0;
            for (const SealFinding &f : checkSeal(design, s, {.registered = false, .cut = false}).findings)
                if (f.severity != FindingSeverity::Note && f.kind != FindingKind::BlankFace) {
                    sentences << f.sentence;
                    ++findings_;
                }
        } catch (const HankoError &) {
            findings_ = 0; // a design the check cannot read: nothing to mark
        }
        // The tip is built from its base text each time, so sentences from an earlier check do not
        // linger.
        setToolTip(QStringLiteral("クリックで印影を保存、右クリックで印刷")
                   + (sentences.isEmpty() ? QString() : QLatin1Char('\n') + sentences.join(QLatin1Char('\n'))));
        // The repaint is needed even when the count stays the same, since the impression itself
        // may have changed.
        update();
    }

private:
    // Held by reference, so each paint sees the latest impression; the workspace must outlive this
    // widget.
    const Workspace &workspace_;
    int findings_ = 0;
};

} // namespace

GuideWindow::GuideWindow(Workspace &workspace, Navigator &navigator)
    : workspace_(workspace), navigator_(navigator)
{
    setupWindow(this, "form_assist", QStringLiteral("モリベル"), 383, 610);
    rightColumn_ = named(new QWidget(this), "Panel1");
    leftColumn_ = named(new QWidget(this), "Panel2");
    pictureFrame_ = named(new QWidget(leftColumn_), "Panel4");
    // Fills the member pointer passed by reference, so the buttons can be reached later by layOut.
    auto add = [&](QPushButton *&b, QWidget *parent, const char *name, const QString &text, void (GuideWindow::*slot)()) {
        b = named(new QPushButton(text, parent), name);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add(openButton_, leftColumn_, "Button6", QStringLiteral("1a.ファイルを開く"), &GuideWindow::openDesignFile);
    add(materialButton_, rightColumn_, "Button1", QStringLiteral("1b.印材サイズを決める"), &GuideWindow::chooseMaterial);
    add(nameButton_, rightColumn_, "Button2", QStringLiteral("2a.文字を入力する"), &GuideWindow::enterName);
    add(importButton_, rightColumn_, "Button3", QStringLiteral("2b.画像データから作成する"), &GuideWindow::importImage);
    add(cameraButton_, rightColumn_, "Button4", QStringLiteral("2c.カメラ撮影から作成する"), &GuideWindow::takePhoto);
    add(editButton_, this, "Button11", QStringLiteral("3.データを加工・修正する"), &GuideWindow::editDesign);
    add(saveButton_, this, "Button8", QStringLiteral("4.データを保存する"), &GuideWindow::saveDesign);
    add(orderButton_, this, "Button7", QStringLiteral("5.データをアップロードし、彫刻を申し込む"), &GuideWindow::orderEngraving);
    add(cartButton_, this, "Button9", QStringLiteral("6.ショッピングカートを確認する"), &GuideWindow::showCart);
    // Wired apart from the others: quitApplication returns bool, which the slot type taken by add
    // does not accept.
    quitButton_ = named(new QPushButton(QStringLiteral("7.アプリを終了する"), this), "Button10");
    auto *print = new QAction(QStringLiteral("印刷..."), this);
    print->setShortcut(QKeySequence::Print);
    // An action's shortcut works only once the action belongs to a widget; this one is in no
    // permanent menu.
    addAction(print);
    connect(print, &QAction::triggered, this, &GuideWindow::printImpression);
    connect(quitButton_, &QPushButton::clicked, this, [this] { quitApplication(); });
    impressionPicture_ = new ImpressionPicture(workspace_, pictureFrame_);
    // The picture has no click signal of its own; eventFilter turns its mouse events into saving
    // and printing.
    impressionPicture_->installEventFilter(this);
    // The picture follows the design while the guide is up.
    connect(&workspace_, &Workspace::designChanged, this, [this] {
        // Changes made while the guide is hidden are not rendered here; showEvent catches up with
        // them.
        if (isVisible())
            refreshPicture();
    });
    // Comes last because layOut uses every control without a null check.
    layOut();
}

void GuideWindow::layOut()
{
    // The right column's three rows go to material, name and import; the camera button gets no
    // place.
    cameraButton_->hide();
    const double h = height() / 8.0;
    const int half = roundToInt(width() / 2.0);
    auto place = [](QWidget *w, double x, double y, double width, double height) {
        // Rounds both edges instead of the size, so neighbours share an edge without gap or
        // overlap. At a height of 610 a row is 76.25: step 3 runs from 229 to 305 and step 4 from
        // 305 to 381.
        const int left = roundToInt(x), top = roundToInt(y);
        w->setGeometry(left, top, roundToInt(x + width) - left, roundToInt(y + height) - top);
    };
    place(leftColumn_, 0, 0, half, 3 * h);
    place(rightColumn_, half, 0, width() - half, 3 * h);
    place(openButton_, 0, 0, half, h);
    place(pictureFrame_, 0, h, half, 2 * h);
    const double side = 2 * h;
    // Coordinates are relative to the parent, here the picture frame. The square takes the frame's
    // full height and is centred across it.
    place(impressionPicture_, (half - side) / 2, 0, side, side);
    place(materialButton_, 0, 0, width() - half, h);
    place(nameButton_, 0, h, width() - half, h);
    place(importButton_, 0, 2 * h, width() - half, h);
    QPushButton *rows[] = {editButton_, saveButton_, orderButton_, cartButton_, quitButton_};
    for (int i = 0; i < 5; ++i)
        place(rows[i], 0, (3 + i) * h, width(), h);
}

void GuideWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layOut();
}

void GuideWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Whichever window handed back, the picture shows the design as it is now.
    refreshPicture();
}

void GuideWindow::refreshPicture()
{
    // Rendering goes first, so that the repaint requested by checkDesign shows the new impression.
    workspace_.renderImpression();
    // The member is a plain QWidget pointer because the picture's class is local to this source;
    // the constructor stores nothing else in it.
    static_cast<ImpressionPicture *>(impressionPicture_)
        ->checkDesign(workspace_.document().design, workspace_.materialItem());
}

void GuideWindow::openDesignFile()
{
    openDesignWithDialog(this, workspace_);
    workspace_.renderImpression();
    update();
}

// These steps pass the guide itself as the window to leave, so the navigator can hide it once the
// target is up.
void GuideWindow::chooseMaterial() { navigator_.showMaterial(this); }
void GuideWindow::enterName() { navigator_.showNameEntry(this); }
void GuideWindow::importImage() { navigator_.showImport(this); }
void GuideWindow::takePhoto() { navigator_.showCamera(this); }
void GuideWindow::editDesign() { navigator_.showEditorForEditing(this); }

void GuideWindow::saveDesign()
{
    saveImageWithDialog(this, workspace_, [this] { return workspace_.document().design.bitmap; });
}

void GuideWindow::orderEngraving() { navigator_.showEditorForOrder(this); }
void GuideWindow::showCart() { navigator_.showCart(this); }

void GuideWindow::saveImpression()
{
    // Saves the rendered impression, where saveDesign takes the design's own bitmap.
    saveImageWithDialog(this, workspace_, [this] { return workspace_.impression(); });
}

void GuideWindow::printImpression()
{
    printDesign(this, workspace_);
    update();
}

bool GuideWindow::quitApplication()
{
    // A successful save goes straight to quitting. After a failed one, choice 0 quits only if the
    // design was saved elsewhere, choice 1 quits without saving, and any other answer keeps the
    // program running.
    try {
        workspace_.saveForNextStart();
    } catch (const HankoError &e) {
        // The program's folder may be read-only: the user still decides.
        const int choice = ask(this, e.message() + QStringLiteral("\n\n図案を次回の起動のために保存できません。どうしますか？"),
                               {QStringLiteral("別の場所に保存"), QStringLiteral("保存せずに終了"), QStringLiteral("キャンセル")});
        if (choice == 0) {
            if (!saveImageWithDialog(this, workspace_, [this] { return workspace_.document().design.bitmap; }))
                return false; // cancelled or failed: stay
        } else if (choice != 1) {
            return false;
        }
    }
    // Ends the event loop without closing this window again, so closeEvent does not come back
    // here. The call returns, and true lets a running closeEvent accept.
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
    // Only the left button saves; a right click passes on and arrives as a context menu event
    // below.
    if (watched == impressionPicture_ && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        saveImpression();
        return true;
    }
    if (watched == impressionPicture_ && e->type() == QEvent::ContextMenu) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("印影保存..."), this, &GuideWindow::saveImpression);
        menu.addAction(QStringLiteral("印刷..."), this, &GuideWindow::printImpression);
        // exec blocks until the menu closes, so the menu can live on the stack while the chosen
        // action runs.
        menu.exec(static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace hanko::ui
