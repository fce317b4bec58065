#pragma once
#include <QString>
#include <optional>

#include "nc/cutting_tool.h"

namespace hanko::cli {

// The tool of --tool TEXT, or without one (text empty) the setting nc/tool.
// On failure prints "hanko CMD: reason" to stderr and returns nullopt.
std::optional<CuttingTool> toolOf(const char *command, const QString &text);

} // namespace hanko::cli
