#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "base/hanko_error.h"

namespace hanko::cli {

// An option's message for a value the core refuses (parse throws HankoError), or an
// empty string when parse returns.
template <typename Parse> QString refusal(const char *option, Parse parse)
{
    try {
        parse();
        return {};
    } catch (const HankoError &e) {
        return QLatin1String(option) + QStringLiteral(": ") + e.message();
    }
}

// The first mistake in a command's arguments, with its message as the commands print it.
struct ArgumentFault {
    enum class Kind { MissingValue, UnexpectedValue, UnknownOption, ExtraOperand, Repeated, BadValue };
    Kind kind;
    QString message;
};

// The one reader of the subcommands' arguments. An option is "-o" or "--name"; its
// value is the next argument whatever it starts with ("--angle -45"), or follows "="
// ("--feed-contour=50"). Anything else, a lone "-" too, is an operand. The arguments
// are read from left to right: --help or -h ends the reading where it stands, and the
// first mistake is the one reported.
class ArgumentParser {
public:
    // Takes an option's value: the mistake's message, or an empty string when the value is good.
    using Take = std::function<QString(const QString &value)>;

    // An option without a value; it sets *target to VALUE.
    ArgumentParser &flag(const QStringList &names, bool *target, bool value = true);
    ArgumentParser &value(const QStringList &names, QString *target);
    ArgumentParser &value(const QStringList &names, Take take);
    // For the option added last: "NAME needs WHAT" when its value is missing ("a value"
    // unless said), and a refusal when it is given twice.
    ArgumentParser &needs(const QString &what);
    ArgumentParser &once();

    // The operands in order: each target takes one; the one after the last is refused
    // with TOO_MANY ("unknown argument X" when empty) unless otherOperands() takes the rest.
    ArgumentParser &operand(QString *target, const QString &tooMany = {});
    ArgumentParser &otherOperands(QStringList *rest);
    // "unknown argument X" instead of "unknown option X".
    ArgumentParser &callUnknownArguments();

    enum class Outcome { Read, Help, Fault };
    Outcome read(const QStringList &args);
    const ArgumentFault &fault() const { return fault_; }

private:
    struct Option {
        QStringList names;
        bool *flag = nullptr;
        bool flagValue = true;
        Take take; // empty for a flag
        QString needs = QStringLiteral("a value");
        bool once = false;
        bool seen = false;
    };
    struct Operand {
        QString *target;
        QString tooMany;
    };
    Outcome fail(ArgumentFault::Kind kind, const QString &message);

    std::vector<Option> options_;
    std::vector<Operand> operands_;
    QStringList *rest_ = nullptr;
    QString unknownWord_ = QStringLiteral("unknown option ");
    ArgumentFault fault_{};
};

// "hanko COMMAND: MESSAGE" and the usage on stderr; returns 2, the status of a malformed command.
int usageError(const char *command, const QString &usage, const QString &message);

// The usual reading: after --help the usage on stdout (0), after a mistake the mistake
// and the usage on stderr (2); nullopt when the command goes on.
std::optional<int> readArguments(ArgumentParser &parser, const QStringList &args, const char *command,
                                 const QString &usage);

} // namespace hanko::cli
