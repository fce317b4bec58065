#include <QApplication>

#include "cli/cli.h"
#include "app/window_table.h"

int main(int argc, char **argv)
{
    if (auto rc = hanko::cli::dispatch(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hanko"));
    QApplication::setApplicationDisplayName(QStringLiteral("モリベル"));
    hanko::ui::WindowTable windows;
    windows.start();
    return QApplication::exec();
}
