#pragma once
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <functional>

#include "machine/machine_link.h"

namespace hanko::test {

// Runs the event loop until pred holds or ms pass; returns pred's last value.
inline bool waitFor(const std::function<bool()> &pred, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred() || clock.elapsed() > ms)
            loop.quit();
    });
    poll.start(1);
    if (!pred())
        loop.exec();
    return pred();
}

// Runs the event loop for ms.
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A controller played by the test: each line sent gets what respond() returns,
// delivered through the event loop (in pieces when chunk > 0).
class ScriptedLink : public MachineLink {
public:
    std::function<QByteArray(const QString &line)> respond = [](const QString &) { return QByteArray("ok\r\n"); };
    QStringList sent;
    int resets = 0;
    int delayMs = 0;

    void open() override
    {
        open_ = true;
        emit opened();
    }
    void close() override
    {
        if (!open_)
            return;
        open_ = false;
        emit closed();
    }
    bool isOpen() const override { return open_; }
    QString description() const override { return QStringLiteral("script"); }
    void deliver(const QByteArray &bytes) { bytesArrived(bytes); }

protected:
    void writeBytes(const QByteArray &bytes) override
    {
        if (bytes == QByteArray(1, char(24))) {
            ++resets;
            return;
        }
        const QString line = QString::fromLatin1(bytes).chopped(1);
        sent << line;
        const QByteArray reply = respond(line);
        if (reply.isEmpty())
            return;
        QTimer::singleShot(delayMs, this, [this, reply] {
            if (open_)
                bytesArrived(reply);
        });
    }

private:
    bool open_ = false;
};

} // namespace hanko::test
