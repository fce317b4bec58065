/*
 * Parses the option's text or the stored setting inside one try block, so that a bad stored value
 * is reported in the same way as a bad option.
 */
#include "cli/cli_tool.h"

#include "cli/cli.h"
#include "base/hanko_error.h"
#include "base/settings_store.h"

namespace hanko::cli {

std::optional<CuttingTool> toolOf(const char *command, const QString &text)
{
    try {
        if (!text.isEmpty())
            return parseTool(text);
        const SettingsStore settings;
        return parseTool(settings.value(setting::tool));
    } catch (const HankoError &e) {
        // The prefix tells the user which of the two sources held the refused text.
        err() << "hanko " << command << ": " << (text.isEmpty() ? QStringLiteral("nc/tool: ") : QStringLiteral("--tool: "))
              << e.message() << '\n';
        return std::nullopt;
    }
}

} // namespace hanko::cli
