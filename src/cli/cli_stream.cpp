#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "document/hanko_error.h"
#include "machine/engrave_job.h"
#include "machine/line_interpreter.h"
#include "machine/machine_session.h"
#include "machine/program_lines.h"

namespace hanko::cli {

namespace {

int interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(interruptPipe[1], &c, 1);
}

void usage()
{
    err() << "usage: hanko stream FILE.nc --device DEVICE [--pause MS] [--no-home]\n"
             "DEVICE: sim, sim:realtime, serial:/dev/ttyX[@BAUD], tcp:HOST:PORT or bt:ADDRESS\n"
             "Connects (settings query, homing unless --no-home) and streams the program line by line,\n"
             "waiting for each reply and then MS milliseconds (default 10). Ctrl-C stops the machine.\n"
             "Exit status 0 only when every line was answered \"ok\".\n";
}

} // namespace

int runStream(const QStringList &args)
{
    QString file, device;
    int pauseMs = 10;
    bool home = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--device") && i + 1 < args.size()) {
            device = args[++i];
        } else if (a == QLatin1String("--pause") && i + 1 < args.size()) {
            bool ok = false;
            pauseMs = args[++i].toInt(&ok);
            if (!ok || pauseMs < 0) {
                err() << "hanko stream: --pause needs a number of milliseconds\n";
                return 2;
            }
        } else if (a == QLatin1String("--no-home")) {
            home = false;
        } else if (!a.startsWith(QLatin1Char('-')) && file.isEmpty()) {
            file = a;
        } else {
            usage();
            return 2;
        }
    }
    if (file.isEmpty() || device.isEmpty()) {
        usage();
        return 2;
    }

    QStringList program;
    try {
        program = readProgramLines(file);
        estimateProgram(program); // a line that does not read stops us before connecting
    } catch (const HankoError &e) {
        err() << "hanko stream: " << e.message() << '\n';
        return 1;
    }

    MachineSession session;
    Streamer &streamer = session.streamer();
    EngraveJob job(streamer);
    QEventLoop loop;
    int rc = 1;
    std::optional<int> ended; // an outcome may come before the loop runs
    auto end = [&](int code) {
        ended = code;
        loop.exit(code);
    };
    bool interrupted = false;

    auto say = [](const QString &text) {
        err() << text << '\n';
        err().flush();
    };
    QObject::connect(&session, &MachineSession::log, [&](const QString &line) { say(line); });
    QObject::connect(&session, &MachineSession::connectFailed, [&](const QString &message) {
        say(QStringLiteral("hanko stream: ") + message);
        end(1);
    });
    QObject::connect(&streamer, &Streamer::problem, [&](const QString &text) { say(QStringLiteral("\n") + text); });
    QObject::connect(&job, &EngraveJob::unreadableLine, [&](const QString &text) { say(QStringLiteral("\n") + text); });
    // Only a changed line is printed again: a log file should not get one copy per G-code line.
    QObject::connect(&job, &EngraveJob::progressChanged, [&](const QString &text) {
        err() << '\r' << text;
        err().flush();
    });
    auto startProgram = [&] {
        if (!job.start(program, pauseMs)) {
            say(QStringLiteral("hanko stream: 接続が切れました"));
            end(1);
        }
    };
    QObject::connect(&job, &EngraveJob::finished, [&](const StreamResult &r) {
        err() << '\n';
        say(QStringLiteral("送信 %1/%2 行, ok %3, error %4, 応答なし %5")
                .arg(r.sent).arg(r.lines).arg(r.oks).arg(r.errors).arg(r.sent - r.oks - r.errors));
        if (!r.message.isEmpty())
            say(r.message);
        end(r.allOk() && !interrupted ? 0 : 1);
    });
    QObject::connect(&streamer, &Streamer::finished, [&](const StreamResult &r) {
        if (session.connecting() || job.running() || ended)
            return;
        // homing
        if (r.status != StreamResult::Completed || r.errors > 0) {
            say(QStringLiteral("hanko stream: 原点復帰できませんでした") +
                (r.message.isEmpty() ? QString() : QStringLiteral("（") + r.message + QStringLiteral("）")));
            end(1);
            return;
        }
        startProgram();
    });
    QObject::connect(&session, &MachineSession::connected, [&] {
        if (!home) {
            startProgram();
            return;
        }
        if (!streamer.start({QStringLiteral("$H")}, pauseMs)) {
            say(QStringLiteral("hanko stream: 接続が切れました"));
            end(1);
        }
    });

    // Ctrl-C must stop the machine, not just this program.
    std::unique_ptr<QSocketNotifier> interrupt;
    struct sigaction oldAction{};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, interruptPipe) == 0) {
        interrupt = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(interrupt.get(), &QSocketNotifier::activated, [&] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(interruptPipe[0], &c, 1);
            interrupted = true;
            say(QStringLiteral("\n中断します（ソフトリセット送信）"));
            if (streamer.running())
                streamer.stop();
            else {
                streamer.stop();
                end(1);
            }
        });
        struct sigaction action{};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldAction);
    }

    try {
        session.connectTo(parseDevice(device));
        rc = ended ? *ended : loop.exec();
    } catch (const HankoError &e) {
        say(QStringLiteral("hanko stream: ") + e.message());
        rc = 2;
    }
    session.disconnectLink();
    if (interrupt) {
        ::sigaction(SIGINT, &oldAction, nullptr);
        interrupt.reset();
        ::close(interruptPipe[0]);
        ::close(interruptPipe[1]);
        interruptPipe[0] = interruptPipe[1] = -1;
    }
    return rc;
}

} // namespace hanko::cli
