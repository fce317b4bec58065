#include <QApplication>
#include <QFont>

#include "cli/cli.h"
#include "app/window_table.h"
#include "ui_common/japanese_texts.h"

int main(int argc, char **argv)
{
    if (auto rc = hanko::cli::dispatch(argc, argv))
        return *rc;
    // The browser module starts the web engine late; the engine shares its
    // GL context only when asked before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hanko"));
    QApplication::setApplicationDisplayName(QStringLiteral("モリベル"));
    QApplication::setDesktopFileName(QStringLiteral(HANKO_APP_ID));
    // Outside a Japanese locale fontconfig may pick any face that has kanji
    // (a brush font, say); the UI asks for a plain Japanese one.
    QFont ui = QApplication::font();
    ui.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("IPAGothic"),
                    QStringLiteral("TakaoGothic"), QStringLiteral("VL Gothic")});
    QApplication::setFont(ui);
    // Qt's own dialogs and buttons speak Japanese whatever the locale.
    hanko::ui::installJapaneseTexts(app);
    hanko::ui::WindowTable windows;
    windows.start();
    return QApplication::exec();
}
