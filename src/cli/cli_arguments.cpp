/*
 * Reads a subcommand's arguments against a table that the chained calls build up. Those calls
 * store pointers and callbacks; read() then walks the arguments once and writes straight into the
 * caller's variables, which must outlive it. What was read before a mistake stays written.
 * readArguments() turns the outcome into output and an exit status, so a command only has to
 * return that status or go on.
 */
#include "cli/cli_arguments.h"

#include "cli/cli.h"

namespace hanko::cli {

ArgumentParser &ArgumentParser::flag(const QStringList &names, bool *target, bool value)
{
    Option o;
    o.names = names;
    o.flag = target;
    o.flagValue = value;
    options_.push_back(std::move(o));
    return *this;
}

ArgumentParser &ArgumentParser::value(const QStringList &names, QString *target)
{
    // Wraps the plain store as a Take whose empty return means accepted, so read() handles both
    // kinds of value alike.
    return value(names, [target](const QString &v) {
        *target = v;
        return QString();
    });
}

ArgumentParser &ArgumentParser::value(const QStringList &names, Take take)
{
    Option o;
    o.names = names;
    o.take = std::move(take);
    options_.push_back(std::move(o));
    return *this;
}

ArgumentParser &ArgumentParser::needs(const QString &what)
{
    // Changes the option added last, so one must have been added before: back() on an empty vector
    // is undefined.
    options_.back().needs = what;
    return *this;
}

ArgumentParser &ArgumentParser::once()
{
    options_.back().once = true;
    return *this;
}

ArgumentParser &ArgumentParser::operand(QString *target, const QString &tooMany)
{
    operands_.push_back({target, tooMany});
    return *this;
}

ArgumentParser &ArgumentParser::otherOperands(QStringList *rest)
{
    rest_ = rest;
    return *this;
}

ArgumentParser &ArgumentParser::callUnknownArguments()
{
    unknownWord_ = QStringLiteral("unknown argument ");
    return *this;
}

ArgumentParser::Outcome ArgumentParser::fail(ArgumentFault::Kind kind, const QString &message)
{
    fault_ = {kind, message};
    return Outcome::Fault;
}

ArgumentParser::Outcome ArgumentParser::read(const QStringList &args)
{
    using Kind = ArgumentFault::Kind;
    size_t operandsRead = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))
            return Outcome::Help;
        if (!arg.startsWith(QLatin1Char('-')) || arg.size() == 1) {
            // Declared operands fill up first, in the order they were added; only the surplus goes
            // to rest_ or is refused.
            if (operandsRead < operands_.size()) {
                *operands_[operandsRead++].target = arg;
            } else if (rest_) {
                rest_->append(arg);
            } else {
                const QString tooMany = operands_.empty() ? QString() : operands_.back().tooMany;
                return fail(Kind::ExtraOperand, tooMany.isEmpty() ? QStringLiteral("unknown argument ") + arg : tooMany);
            }
            continue;
        }
        std::optional<QString> attached;
        // Only long names are split: "--feed-contour=50" has its "=" at index 14, leaving
        // "--feed-contour" and "50". After "--name=" the value is present but empty, so it does
        // not count as missing.
        if (arg.startsWith(QStringLiteral("--"))) {
            const qsizetype equals = arg.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                attached = arg.mid(equals + 1);
                arg.truncate(equals);
            }
        }
        Option *option = nullptr;
        // The loop runs to the end, so if two options share a name the one added last wins.
        for (Option &o : options_)
            if (o.names.contains(arg))
                option = &o;
        if (!option)
            return fail(Kind::UnknownOption, unknownWord_ + arg);
        if (option->once && option->seen)
            return fail(Kind::Repeated, arg + QStringLiteral(" may be given once only"));
        // read() does not reset this, so a parser with once() options serves one reading.
        option->seen = true;
        if (!option->take) {
            if (attached)
                return fail(Kind::UnexpectedValue, arg + QStringLiteral(" takes no value"));
            *option->flag = option->flagValue;
            continue;
        }
        if (!attached && i + 1 >= args.size())
            return fail(Kind::MissingValue, arg + QStringLiteral(" needs ") + option->needs);
        // The ++i consumes the next argument, so a value such as "-45" is not looked up as an
        // option.
        const QString problem = option->take(attached ? *attached : args[++i]);
        if (!problem.isEmpty())
            return fail(Kind::BadValue, problem);
    }
    return Outcome::Read;
}

int usageError(const char *command, const QString &usage, const QString &message)
{
    err() << "hanko " << command << ": " << message << '\n' << usage;
    return 2;
}

std::optional<int> readArguments(ArgumentParser &parser, const QStringList &args, const char *command,
                                 const QString &usage)
{
    switch (parser.read(args)) {
    case ArgumentParser::Outcome::Help:
        out() << usage;
        return 0;
    case ArgumentParser::Outcome::Fault:
        return usageError(command, usage, parser.fault().message);
    case ArgumentParser::Outcome::Read:
        break;
    }
    return std::nullopt;
}

} // namespace hanko::cli
