#pragma once
#include <QString>
#include <cmath>
#include <type_traits>

#include "cli/cli_arguments.h"

namespace hanko::cli {

// A number option of the laser commands, read into one field of a settings
// struct S: the value is checked on S's defaults by S's validate(), so the
// message names this option's own fault; a whole number for an int field.
template <typename S, typename T>
ArgumentParser::Take numberInto(const char *option, T S::*field, S &into)
{
    return [option, field, &into](const QString &value) {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        if (!ok)
            return QStringLiteral("%1: 数値ではありません / not a number: \"%2\"").arg(QLatin1String(option), value);
        S alone;
        if constexpr (std::is_same_v<T, int>) {
            if (v != std::floor(v) || std::fabs(v) > 1e6)
                return QStringLiteral("%1: 整数にしてください / not a whole number: \"%2\"").arg(QLatin1String(option), value);
        }
        alone.*field = static_cast<T>(v);
        const QString refused = refusal(option, [&] { validate(alone); });
        if (refused.isEmpty())
            into.*field = alone.*field;
        return refused;
    };
}

} // namespace hanko::cli
