#pragma once
#include <QString>
#include <QWidget>

namespace hanko::ui {

// Gives a new control its designer name as object name, so tests find it.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Sets a window's caption, client size and object name.
inline void setupWindow(QWidget *w, const char *objectName, const QString &caption, int width, int height)
{
    w->setObjectName(QString::fromLatin1(objectName));
    w->setWindowTitle(caption);
    w->resize(width, height);
}

} // namespace hanko::ui
