/*
 * Makes Qt's own dialogs speak Japanese by stacking two translators on the application. A small
 * table, keyed by context and English source text, answers for print dialog strings, and Qt's
 * qtbase_ja catalogue goes on top of it. Qt moves on to the next translator when one returns a
 * null string, so a lookup reaches the table just when the catalogue has no answer.
 */
#include "ui_common/japanese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstring>

namespace hanko::ui {

namespace {

// Context and source together form the key. Both must equal byte for byte what Qt passes in,
// punctuation and spaces included, or the entry is silently never found.
struct Text {
    const char *context, *source, *japanese;
};

// Qt 6's print dialog; checked against the installed qtbase_ja, which has the
// rest of the dialog.
constexpr Text kTexts[] = {
    {"QPrintSettingsOutput", "Pages", "ページ指定"},
    {"QPrintSettingsOutput", "Double Sided Printing", "両面印刷"},
    {"QPrintSettingsOutput", "Off", "しない"},
    {"QPrintSettingsOutput", "Long side binding", "長辺綴じ"},
    {"QPrintSettingsOutput", "Short side binding", "短辺綴じ"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
     "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "ページや範囲をカンマで区切って指定します。範囲は2つの番号をハイフンでつなぎます。"
     "例: 3,5-7,9 で 3, 5, 6, 7, 9 ページを印刷します。"},
    {"QPrintPropertiesWidget", "Advanced", "詳細設定"},
    {"QPrintDialog", "There are conflicts in some options. Please fix them.",
     "両立しないオプションがあります。直してください。"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges "
     "and make sure ranges do not intersect with each other.",
     "%1 は正しい書き方ではありません。ページや範囲は「,」で区切り、範囲は「-」でつなぎ、範囲どうしが重ならないようにしてください。"},
    {"QPrintDialog", "Duplex Settings Conflicts", "両面印刷の設定が両立しません"},
    {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
     "両面印刷の設定に両立しないものがあります。直しますか？"},
    {"QPrintPropertiesDialog", "Page Setup Conflicts", "ページ設定が両立しません"},
    {"QPrintPropertiesDialog", "There are conflicts in page setup options. Do you want to fix them?",
     "ページ設定に両立しないオプションがあります。直しますか？"},
    {"QPrintPropertiesDialog", "Advanced Option Conflicts", "詳細設定が両立しません"},
    {"QPrintPropertiesDialog", "There are conflicts in some advanced options. Do you want to fix them?",
     "詳細設定に両立しないオプションがあります。直しますか？"},
};

} // namespace

QString MissingQtTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    // strcmp on a null pointer is undefined, so a missing key counts as not found.
    if (!context || !sourceText)
        return QString();
    // Both parts must match: "Advanced" is translated for QPrintPropertiesWidget but not for
    // another context. A "%1" stays in the result for the caller to fill in.
    for (const Text &t : kTexts)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, sourceText) == 0)
            return QString::fromUtf8(t.japanese);
    // The result must be null, not merely empty text, for Qt to keep looking.
    return QString();
}

QList<QTranslator *> installJapaneseTexts(QCoreApplication &app)
{
    QList<QTranslator *> installed;
    // The translator installed last is asked first: Qt's own, then ours.
    auto *own = new MissingQtTexts(&app);
    QCoreApplication::installTranslator(own);
    installed << own;
    auto *qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        installed << qt;
    } else {
        // This one was never installed, so nothing refers to it and it need not wait for the
        // application to delete it.
        delete qt;
    }
    return installed;
}

} // namespace hanko::ui
