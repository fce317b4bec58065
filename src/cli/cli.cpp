#include "cli/cli.h"

#include <QGuiApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "base/native_name.h"

#include "cli/cli_commands.h"

namespace hanko::cli {

const std::vector<Command> &commands()
{
    static const std::vector<Command> table = {
        // name, summary, entry point: one line a subcommand.
        {"shop-server", "serve the shop's pages and name images on 127.0.0.1", runShopServer},
        {"new", "make a design from a name, as the name panel's OK does", runNew},
        {"nc", "write the engraving program of a design file", runNc},
        {"laser", "write the program of a diode laser (GRBL laser mode) for a design file", runLaser},
        {"laser-frame", "write the program that traces a design's material outline with the laser at low power", runLaserFrame},
        {"laser-test", "write a laser material test: squares of rising power and falling feed, with its legend", runLaserTest},
        {"preview", "write the impression of a design file", runPreview},
        {"simulate", "cut an NC file into a design's material with the tool's shape", runSimulate},
        {"check", "check a design for strokes that will not print or cannot be cut, the frame, seal rules", runCheck},
        {"estimate", "estimate the engraving time of an NC file", runEstimate},
        {"stream", "stream an NC file to an engraver", runStream},
        {"probe", "touch off on the material's face and map its heights with the engraver's probe", runProbe},
        {"edit", "apply shape operations to a design file", runEdit},
        {"import", "turn a picture into a two-colour design", runImport},
        {"print", "write the true-size print of a design's impression as a PDF", runPrint},
        {"order", "order the engraving of a design file from the shop", runOrder},
    };
    return table;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

static void printHelp()
{
    out() << "usage: hanko [COMMAND [OPTIONS...]]\n"
             "With no command, starts the desktop application.\n\n"
             "commands:\n";
    for (const Command &c : commands())
        out() << "  " << QString::fromLatin1(c.name).leftJustified(12) << ' ' << c.summary << '\n';
    out() << "\n  --help       this text\n  --version    the program's version\n"
             "\nhanko COMMAND --help prints the command's usage.\n";
    out().flush();
}

std::optional<int> dispatch(int argc, char **argv)
{
    if (argc < 2)
        return std::nullopt;
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (first == QStringLiteral("--version")) {
        out() << "hanko " << HANKO_VERSION << '\n';
        out().flush();
        return 0;
    }
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h")) {
        printHelp();
        return 0;
    }
    for (const Command &c : commands()) {
        if (first != QLatin1String(c.name))
            continue;
        // Subcommands never open a window, but images and fonts need a GUI application.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own start-up notes ("XDG_RUNTIME_DIR not set" ...) are not for the
        // user of a command; real failures are reported by the command itself.
        if (qEnvironmentVariableIsEmpty("HANKO_DEBUG"))
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtCriticalMsg || type == QtFatalMsg)
                    err() << text << '\n';
            });
        // A reader that goes away early (head, a closed FIFO) is reported as a
        // failed write, not ended silently by the signal.
        std::signal(SIGPIPE, SIG_IGN);
        QGuiApplication app(argc, argv);
        // The arguments after Qt took its own, by their bytes: a file name need not be UTF-8.
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << fileNameFromBytes(QByteArray(argv[i]));
        int rc = c.run(args);
        out().flush();
        if (out().status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            const int error = errno;
            err() << "hanko " << c.name << ": 標準出力に書き込めません: " << systemErrorText(error) << '\n';
            rc = rc ? rc : 1;
        }
        err().flush();
        return rc;
    }
    if (first.startsWith(QLatin1Char('-')))
        return std::nullopt; // Qt's own options (-platform, -style ...)
    err() << "hanko: unknown command " << first << " (see hanko --help)\n";
    err().flush();
    return 2;
}

} // namespace hanko::cli
