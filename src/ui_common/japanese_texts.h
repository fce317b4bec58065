#pragma once
#include <QList>
#include <QTranslator>

class QCoreApplication;

namespace hanko::ui {

// Texts of Qt's own dialogs that Qt's Japanese translation leaves in English
// (the print dialog's options page and its conflict questions).
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Installs Qt's Japanese translation over the program's own texts for what
// it lacks, so that Qt's dialogs speak Japanese whatever the locale: Qt's
// wording wins wherever it has one. Returns what it installed (owned by app).
QList<QTranslator *> installJapaneseTexts(QCoreApplication &app);

} // namespace hanko::ui
