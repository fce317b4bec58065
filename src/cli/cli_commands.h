/*
 * Declares one function for each subcommand, all taking the argument list and returning an int.
 * The edit, estimate, import and laser commands return 0 on success or after help, 1 when the work
 * fails and 2 for malformed arguments.
 */
#pragma once
#include <QStringList>

namespace hanko::cli {

// Entry points of the subcommands, each in its own cli_*.cpp file.
int runShopServer(const QStringList &args);
int runNew(const QStringList &args);
int runNc(const QStringList &args);
int runLaser(const QStringList &args);
int runLaserFrame(const QStringList &args);
int runLaserTest(const QStringList &args);
int runPreview(const QStringList &args);
int runEstimate(const QStringList &args);
int runSimulate(const QStringList &args);
int runCheck(const QStringList &args);
int runStream(const QStringList &args);
int runProbe(const QStringList &args);
int runEdit(const QStringList &args);
int runImport(const QStringList &args);
int runPrint(const QStringList &args);
int runOrder(const QStringList &args);

} // namespace hanko::cli
