#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace {

// Each test gets its own empty data folder; nothing touches the user's folders.
class FreshDataDir : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        dir_ = std::make_unique<QTemporaryDir>();
        qputenv("HANKO_DATA_DIR", dir_->path().toLocal8Bit());
    }
    void OnTestEnd(const testing::TestInfo &) override { dir_.reset(); }
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshDataDir);
    return RUN_ALL_TESTS();
}
