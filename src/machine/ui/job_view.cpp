/*
 * Shows one job as a path picture, or in its place a stack of three lists, above two lines of
 * text. The picture is a bitmap of fixed side: callers draw into pathBitmap_ and then ask for a
 * repaint with update(). The send list is also the store of the queue, since setQueue() writes its
 * rows and queue() reads the program back from them. No layout places the picture, so every resize
 * queues a fitImage() to centre it again.
 */
#include "machine/ui/job_view.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include "machine/ui/path_image.h"
#include "ui_common/named_widget.h"

namespace hanko::ui {

JobView::JobView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jobView"));
    pathBitmap_ = QImage(kPathSide, kPathSide, QImage::Format_ARGB32);
    pathBitmap_.fill(0xFF000000);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(3);

    pathPanel_ = named(new QWidget(this), "Panel1");
    pathImage_ = named(new PathImage(pathBitmap_, pathPanel_), "Image1");
    logPanel_ = named(new QWidget(this), "Panel2");
    auto *logs = new QVBoxLayout(logPanel_);
    logs->setContentsMargins(0, 0, 0, 0);
    sendList_ = named(new QListWidget(logPanel_), "soshin_naiyo");
    messageLog_ = named(new QListWidget(logPanel_), "Memo1");
    trafficLog_ = named(new QListWidget(logPanel_), "Memo2");
    for (QListWidget *l : {sendList_, messageLog_, trafficLog_})
        logs->addWidget(l);
    logPanel_->hide();
    root->addWidget(pathPanel_, 1);
    root->addWidget(logPanel_, 1);
    // The logs have no place in the layout of their own: a double click swaps them with the path.
    connect(pathImage_, &PathImage::doubleClicked, this, [this] {
        pathPanel_->hide();
        logPanel_->show();
    });
    for (QListWidget *l : {sendList_, messageLog_, trafficLog_})
        connect(l, &QListWidget::itemDoubleClicked, this, &JobView::showPath);

    statusLabel_ = named(new QLabel(this), "Label4");
    statusLabel_->setMinimumHeight(20);
    statusLabel_->setWordWrap(true);
    root->addWidget(statusLabel_);
    machineStateLabel_ = named(new QLabel(this), "Label5");
    machineStateLabel_->setMinimumHeight(18);
    root->addWidget(machineStateLabel_);
}

void JobView::newPath()
{
    // The member is assigned to rather than replaced, so a reference obtained from path() stays
    // valid.
    pathBitmap_ = QImage(kPathSide, kPathSide, QImage::Format_ARGB32);
    pathBitmap_.fill(0xFF000000);
    pathImage_->update();
}

void JobView::startJobPicture(const QStringList &program, int start, const PathView &view, bool mirror)
{
    pathBitmap_.fill(0xFFFFFFFF);
    QImage planned(pathBitmap_.size(), QImage::Format_ARGB32);
    // Zero is fully transparent in ARGB32, so the white below is tinted just where the planned
    // path is drawn.
    planned.fill(0);
    estimateProgram(program, &planned, view, mirror);
    {
        // The block ends the painter before estimateProgram() draws into the same bitmap again.
        QPainter p(&pathBitmap_);
        p.setOpacity(0.25);
        p.drawImage(0, 0, planned);
    }
    if (start > 0)
        estimateProgram(program.mid(0, start), &pathBitmap_, view, mirror);
    pathImage_->update();
}

void JobView::updatePath() { pathImage_->update(); }

void JobView::showPath()
{
    logPanel_->hide();
    pathPanel_->show();
}

void JobView::setTool(std::optional<QPointF> at) { pathImage_->setTool(at); }

void JobView::setStatus(const QString &text, Status kind)
{
    status_ = text;
    statusKind_ = kind;
    statusLabel_->setText(text);
}

void JobView::appendStatus(const QString &text)
{
    // statusKind_ stays as it was, so text added to a program's time is cleared along with it.
    status_ = status_.isEmpty() ? text : status_ + QStringLiteral("　") + text;
    statusLabel_->setText(status_);
}

void JobView::clearProgramStatus()
{
    if (statusKind_ == Status::ProgramTime)
        setStatus(QString());
}

void JobView::setMachineState(const QString &text) { machineStateLabel_->setText(text); }

void JobView::log(const QString &line)
{
    messageLog_->addItem(line);
    messageLog_->scrollToBottom();
}

void JobView::traffic(const QString &line)
{
    // With 5000 rows already there, this one makes 5001 and row 0 goes; takeItem() gives up
    // ownership, hence the delete.
    trafficLog_->addItem(line);
    // A long job would otherwise keep every reply of every line.
    while (trafficLog_->count() > 5000)
        delete trafficLog_->takeItem(0);
    trafficLog_->scrollToBottom();
}

void JobView::setQueue(const QStringList &lines)
{
    sendList_->clear();
    sendList_->addItems(lines);
}

void JobView::clearQueue() { sendList_->clear(); }

QStringList JobView::queue() const
{
    QStringList lines;
    for (int i = 0; i < sendList_->count(); ++i)
        lines << sendList_->item(i)->text();
    return lines;
}

void JobView::setCurrentLine(int index) { sendList_->setCurrentRow(index); }

void JobView::fitImage()
{
    // The side is the shorter edge: a panel of 500 by 300 gives a square of 300 placed at x = (500
    // - 300) / 2 = 100.
    const int w = pathPanel_->width(), h = pathPanel_->height();
    if (w > h)
        pathImage_->setGeometry((w - h) / 2, 0, h, h);
    else
        pathImage_->setGeometry(0, (h - w) / 2, w, w);
}

void JobView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The layout places pathPanel_ after this event; place the view once it has.
    QMetaObject::invokeMethod(this, [this] { fitImage(); }, Qt::QueuedConnection);
}

} // namespace hanko::ui
