#include <QApplication>
#include <QFont>
#include <QTimer>
#include <QWindow>

#include "app/guide_window.h"
#include "app/window_table.h"
#include "app/windows/windows_module.h"
#include "ui_common/japanese_texts.h"

extern "C" Q_DECL_EXPORT int hanko_windows_main(int argc, char **argv, int flags)
{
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
    QTimer poll;
    if (flags & HANKO_WINDOWS_EXIT_WHEN_SHOWN) {
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const QWindow *guide = windows.find<hanko::ui::GuideWindow>()->windowHandle();
            if (guide && guide->isExposed())
                QCoreApplication::exit(0);
        });
        poll.start(1);
    }
    return QApplication::exec();
}
