#pragma once
#include <QString>

namespace hanko::ui {

// Gives a new control its designer name as object name, so tests find it.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace hanko::ui
