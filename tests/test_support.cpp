/*
 * Gives the tests their data paths, an empty design, a dead address, two ways to let Qt events run
 * and a launcher for the built program.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "shapes/frames.h"

namespace hanko::test {

// Read afresh on each call, because the variable changes with every test.
QString dataDir() { return qEnvironmentVariable("HANKO_DATA_DIR"); }

QString dataPath(const QString &name) { return QDir(dataDir()).filePath(name); }

void makeEmpty(SealDocument &doc, const QString &item) { buildEmptyDesign(doc, item); }

QString deadShopAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool waitFor(const std::function<bool()> &pred, int ms)
{
    // A running event loop, not processEvents between sleeps: the streamer's timers and
    // the links' replies must keep their pace while a test waits.
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(1);
    // Asked first so that a condition already met needs no loop, and once more at the end for the
    // result. pred therefore runs repeatedly and must bear it.
    if (!pred())
        loop.exec();
    return pred();
}

int runHanko(const QStringList &args, QByteArray *stdoutData, QByteArray *stderrData, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral(HANKO_BINARY), args);
    // Also false when the program could not start. The second wait collects the killed process
    // before p is destroyed; the outputs stay untouched, and -1 stands for a crash too.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (stdoutData)
        *stdoutData = p.readAllStandardOutput();
    if (stderrData)
        *stderrData = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace hanko::test
