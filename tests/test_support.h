#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

#include "document/seal_document.h"

namespace hanko::test {

// The fresh folder that HANKO_DATA_DIR names during the current test.
QString dataDir();
// A file of that name in it.
QString dataPath(const QString &name);

// A document holding an empty design of the given size item.
void makeEmpty(SealDocument &doc, const QString &item);

// A loopback address where nobody listens (a port just let go).
QString deadShopAddress();

// Runs the event loop until pred holds or ms pass; returns pred's last value. The one
// way tests wait: never a fixed sleep. The bound is generous: the browser's processes
// are slow under the sanitizers on a busy machine.
bool waitFor(const std::function<bool()> &pred, int ms = 120000);

// Delivers the events already posted (a layout, a queued call) and those they post in
// turn, a few rounds deep: a window settles without any time having to pass.
void settle();

// Runs the hanko program with arguments; returns the exit code and fills the outputs.
int runHanko(const QStringList &args, QByteArray *stdoutData = nullptr, QByteArray *stderrData = nullptr,
             int timeoutMs = 60000);

} // namespace hanko::test
