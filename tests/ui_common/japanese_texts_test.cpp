#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTranslator>

#include "ui_common/japanese_texts.h"

using namespace hanko::ui;

namespace {

QString textOf(QWidget *dialog, const char *name)
{
    QObject *o = dialog->findChild<QObject *>(QString::fromLatin1(name));
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    return QStringLiteral("(no %1)").arg(QString::fromLatin1(name));
}

} // namespace

// The print dialog's options page: Qt's translation where it has the text,
// the program's own where it has none; nothing left in English.
TEST(JapaneseTexts, ThePrintDialogsOptionsPageIsJapanese)
{
    const QList<QTranslator *> installed = installJapaneseTexts(*qApp);
    ASSERT_EQ(installed.size(), 2) << "Qt's Japanese translation (qt6-translations-l10n) is missing";
    {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        const struct {
            const char *control, *text;
        } cases[] = {
            {"duplex", "両面印刷"},          // the program's
            {"duplexLong", "長辺綴じ"},      // the program's
            {"duplexShort", "短辺綴じ"},     // the program's
            {"noDuplex", "しない"},         // the program's
            {"pagesRadioButton", "ページ指定"}, // the program's
            {"printAll", "すべて印刷"},       // Qt's
            {"colorMode", "カラーモード"},    // Qt's
        };
        for (const auto &c : cases)
            EXPECT_EQ(textOf(&dialog, c.control), QString::fromUtf8(c.text)) << c.control;
    }
    for (QTranslator *t : installed) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// The program's own texts never stand in for one Qt has.
TEST(JapaneseTexts, OnlyWhatQtsTranslationLacks)
{
    MissingQtTexts own;
    QTranslator qt;
    ASSERT_TRUE(qt.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    for (const char *source : {"Double Sided Printing", "Off", "Long side binding", "Short side binding", "Pages"}) {
        EXPECT_TRUE(qt.translate("QPrintSettingsOutput", source).isEmpty()) << source;
        EXPECT_FALSE(own.translate("QPrintSettingsOutput", source).isEmpty()) << source;
    }
    for (const char *source : {"Print all", "Color Mode", "None"})
        EXPECT_TRUE(own.translate("QPrintSettingsOutput", source).isEmpty()) << source;
}
