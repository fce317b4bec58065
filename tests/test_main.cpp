#include <gtest/gtest.h>

#ifdef HANKO_TEST_WIDGETS
#include <QApplication>

#include "ui_support.h"
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication; // the core needs images and fonts, never widgets
#endif
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace {

// Each test gets its own empty data folder and settings file, and so does every
// program it starts: nothing of the user's own folders or settings is read.
class FreshDataDir : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString config = QDir(dir_->path()).filePath(QStringLiteral(".config"));
        QDir().mkpath(config);
        qputenv("HANKO_DATA_DIR", dir_->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }
    void OnTestEnd(const testing::TestInfo &) override { dir_.reset(); }
    std::unique_ptr<QTemporaryDir> dir_;
};

#ifdef HANKO_TEST_WIDGETS
// No test sees another's dialog answers, and none reaches a real dialog.
class SealedDialogs : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { hanko::test::sealDialogs(); }
    void OnTestEnd(const testing::TestInfo &) override { hanko::test::sealDialogs(); }
};
#endif

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The browser's sandbox cannot run as root (CI), and there is no GPU.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshDataDir);
#ifdef HANKO_TEST_WIDGETS
    testing::UnitTest::GetInstance()->listeners().Append(new SealedDialogs);
#endif
    return RUN_ALL_TESTS();
}
