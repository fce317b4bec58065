#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include "test_support.h"
#include "ui_common/dialogs.h"

using namespace hanko::ui;

// Esc must not leave the user in front of a question that ignores it. A box
// that stays after the key is answered with its first button, so that the
// test ends (and fails) rather than waiting forever.
TEST(Dialogs, EscapeOnAQuestionChoosesItsLastButtonTheOneThatChangesNothing)
{
    const QStringList buttons{QStringLiteral("保存して終了"), QStringLiteral("保存せずに終了"), QStringLiteral("キャンセル")};
    // The real box is what is under test; the test main seals the hooks again afterwards.
    Dialogs::restoreDefaults();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!hanko::test::waitFor([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); }, 10000))
            return;
        shown = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        if (QApplication::activeModalWidget() == box)
            for (QAbstractButton *b : box->buttons())
                if (b->text() == buttons.first())
                    b->click();
    });
    EXPECT_EQ(Dialogs::choice()(nullptr, QStringLiteral("変更を保存しますか？"), buttons), 2);
    EXPECT_TRUE(shown);
}
