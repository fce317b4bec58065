#include "ui_common/busy_input.h"

#include <QApplication>
#include <QEvent>

namespace hanko::ui {

namespace {
int depth = 0;
}

BusyInput::BusyInput()
{
    ++depth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyInput::~BusyInput()
{
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    --depth;
}

bool BusyInput::active() { return depth > 0; }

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
    case QEvent::Close:
        if (e->type() == QEvent::Close)
            e->ignore();
        return true;
    default:
        return QObject::eventFilter(watched, e);
    }
}

} // namespace hanko::ui
