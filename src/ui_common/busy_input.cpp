/*
 * Holds back user input for as long as a guard object lives, by filtering the events of the whole
 * application. The constructor sets the wait cursor, installs the filter and starts a one-second
 * timer; the destructor undoes all of it. If the timer fires, a dialog appears that is exempt from
 * the filter, and its cancel button triggers the guard's WaitCancel.
 */
#include "ui_common/busy_input.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QWindow>
#include <QPushButton>

namespace hanko::ui {

namespace {
// Number of living guards, so active() stays true until the outermost one of a nested set is gone.
int depth = 0;
}

BusyInput::BusyInput(const QString &waitingFor) : waitingFor_(waitingFor)
{
    ++depth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    // The timer only fires while a wait runs the event loop: work that keeps
    // the thread busy never shows the dialog.
    notice_.setSingleShot(true);
    connect(&notice_, &QTimer::timeout, this, &BusyInput::showDialog);
    notice_.start(kNoticeMs);
}

BusyInput::~BusyInput()
{
    notice_.stop();
    // The dialog is a child of whichever window was active, and may have been deleted with it; the
    // QPointer is then null and the delete does nothing.
    delete dialog_.data();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    --depth;
}

bool BusyInput::active() { return depth > 0; }

void BusyInput::showDialog()
{
    QWidget *parent = QApplication::activeWindow();
    // The range 0 to 0 makes the bar show activity without a percentage, as the length of the wait
    // is unknown.
    dialog_ = new QProgressDialog(waitingFor_, QString(), 0, 0, parent);
    dialog_->setObjectName(QStringLiteral("WaitDialog"));
    dialog_->setWindowTitle(QApplication::applicationDisplayName());
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), dialog_);
    cancel->setObjectName(QStringLiteral("WaitCancelButton"));
    dialog_->setCancelButton(cancel);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // The notice timer has already done the waiting, so the dialog adds no delay of its own.
    dialog_->setMinimumDuration(0);
    connect(dialog_, &QProgressDialog::canceled, &cancel_, &WaitCancel::cancel);
    dialog_->show();
    // The arrow over the dialog: it can be used.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
}

// Returning true stops the event before its receiver sees it. Types not listed, such as paint and
// timer events, pass through, which is what keeps the windows repainting.
bool BusyInput::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::Close: {
        // The wait dialog itself stays usable; closing it is its "キャンセル".
        if (dialog_ && watched->isWidgetType()) {
            QWidget *w = static_cast<QWidget *>(watched);
            if (w == dialog_ || dialog_->isAncestorOf(w) || w->window() == dialog_.data()) {
                if (e->type() == QEvent::Close) {
                    cancel_.cancel();
                    e->ignore();
                    return true;
                }
                return QObject::eventFilter(watched, e);
            }
        }
        // Native input reaches the QWindow before the widget inside it, so the dialog's window
        // handle must be let through as well.
        if (dialog_ && watched->isWindowType() && static_cast<QWindow *>(watched) == dialog_->windowHandle())
            return QObject::eventFilter(watched, e);
        // A close event starts out accepted; unless it is ignored here, the window would close
        // although the event was swallowed.
        if (e->type() == QEvent::Close)
            e->ignore();
        return true;
    }
    default:
        return QObject::eventFilter(watched, e);
    }
}

} // namespace hanko::ui
