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
    bmp1 = QImage(kPathSide, kPathSide, QImage::Format_ARGB32);
    bmp1.fill(0xFF000000);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(3);

    Panel1 = named(new QWidget(this), "Panel1");
    Image1 = named(new PathImage(bmp1, Panel1), "Image1");
    Panel2 = named(new QWidget(this), "Panel2");
    auto *logs = new QVBoxLayout(Panel2);
    logs->setContentsMargins(0, 0, 0, 0);
    soshin_naiyo = named(new QListWidget(Panel2), "soshin_naiyo");
    Memo1 = named(new QListWidget(Panel2), "Memo1");
    Memo2 = named(new QListWidget(Panel2), "Memo2");
    for (QListWidget *l : {soshin_naiyo, Memo1, Memo2})
        logs->addWidget(l);
    Panel2->hide();
    root->addWidget(Panel1, 1);
    root->addWidget(Panel2, 1);
    // The logs have no place in the layout of their own: a double click swaps them with the path.
    connect(Image1, &PathImage::doubleClicked, this, [this] {
        Panel1->hide();
        Panel2->show();
    });
    for (QListWidget *l : {soshin_naiyo, Memo1, Memo2})
        connect(l, &QListWidget::itemDoubleClicked, this, &JobView::showPath);

    Label4 = named(new QLabel(this), "Label4");
    Label4->setMinimumHeight(20);
    Label4->setWordWrap(true);
    root->addWidget(Label4);
    Label5 = named(new QLabel(this), "Label5");
    Label5->setMinimumHeight(18);
    root->addWidget(Label5);
}

void JobView::newPath()
{
    bmp1 = QImage(kPathSide, kPathSide, QImage::Format_ARGB32);
    bmp1.fill(0xFF000000);
    Image1->update();
}

void JobView::startJobPicture(const QStringList &program, int start, const PathView &view, bool mirror)
{
    bmp1.fill(0xFFFFFFFF);
    QImage planned(bmp1.size(), QImage::Format_ARGB32);
    planned.fill(0);
    estimateProgram(program, &planned, view, mirror);
    {
        QPainter p(&bmp1);
        p.setOpacity(0.25);
        p.drawImage(0, 0, planned);
    }
    if (start > 0)
        estimateProgram(program.mid(0, start), &bmp1, view, mirror);
    Image1->update();
}

void JobView::updatePath() { Image1->update(); }

void JobView::showPath()
{
    Panel2->hide();
    Panel1->show();
}

void JobView::setTool(std::optional<QPointF> at) { Image1->setTool(at); }

void JobView::setStatus(const QString &text, Status kind)
{
    status_ = text;
    statusKind_ = kind;
    Label4->setText(text);
}

void JobView::appendStatus(const QString &text)
{
    status_ = status_.isEmpty() ? text : status_ + QStringLiteral("　") + text;
    Label4->setText(status_);
}

void JobView::clearProgramStatus()
{
    if (statusKind_ == Status::ProgramTime)
        setStatus(QString());
}

void JobView::setMachineState(const QString &text) { Label5->setText(text); }

void JobView::log(const QString &line)
{
    Memo1->addItem(line);
    Memo1->scrollToBottom();
}

void JobView::traffic(const QString &line)
{
    Memo2->addItem(line);
    // A long job would otherwise keep every reply of every line.
    while (Memo2->count() > 5000)
        delete Memo2->takeItem(0);
    Memo2->scrollToBottom();
}

void JobView::setQueue(const QStringList &lines)
{
    soshin_naiyo->clear();
    soshin_naiyo->addItems(lines);
}

void JobView::clearQueue() { soshin_naiyo->clear(); }

QStringList JobView::queue() const
{
    QStringList lines;
    for (int i = 0; i < soshin_naiyo->count(); ++i)
        lines << soshin_naiyo->item(i)->text();
    return lines;
}

void JobView::setCurrentLine(int index) { soshin_naiyo->setCurrentRow(index); }

void JobView::fitImage()
{
    const int w = Panel1->width(), h = Panel1->height();
    if (w > h)
        Image1->setGeometry((w - h) / 2, 0, h, h);
    else
        Image1->setGeometry(0, (h - w) / 2, w, w);
}

void JobView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The layout places Panel1 after this event; place the view once it has.
    QMetaObject::invokeMethod(this, [this] { fitImage(); }, Qt::QueuedConnection);
}

} // namespace hanko::ui
