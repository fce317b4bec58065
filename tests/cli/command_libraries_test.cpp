// What a command maps: the core's libraries only, never the windows', and no
// picture-format plugin for the design file it reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include "test_support.h"

namespace {

// Every object the dynamic loader initialised in a run of hanko (full paths).
QStringList objectsLoadedBy(const QStringList &args)
{
    qputenv("LD_DEBUG", "libs");
    QByteArray err;
    const int rc = hanko::test::runHanko(args, nullptr, &err);
    qunsetenv("LD_DEBUG");
    EXPECT_EQ(rc, 0) << args.join(QLatin1Char(' ')).toStdString();
    QStringList objects;
    static const QRegularExpression init(QStringLiteral("calling init: (\\S+)"));
    for (auto it = init.globalMatch(QString::fromLocal8Bit(err)); it.hasNext();)
        objects << it.next().captured(1);
    return objects;
}

struct CommandCase {
    const char *name;
    QStringList args; // @DATA@ stands for the test's data folder
};

class CommandLibraries : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLibraries, MapNoWindowLibraryAndNoPictureFormatPlugin)
{
    QStringList args = GetParam().args;
    args.replaceInStrings(QStringLiteral("@DATA@"), hanko::test::dataDir());
    const QStringList objects = objectsLoadedBy(args);
    ASSERT_FALSE(objects.filter(QStringLiteral("libQt6Core.so")).isEmpty()) << "no loader trace read";
    static const QRegularExpression windows(QStringLiteral("libQt6(Widgets|PrintSupport|Multimedia|WebEngine)"));
    EXPECT_TRUE(objects.filter(windows).isEmpty()) << objects.filter(windows).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(objects.filter(QStringLiteral("/imageformats/")).isEmpty())
        << objects.filter(QStringLiteral("/imageformats/")).join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    , CommandLibraries,
    testing::Values(CommandCase{"version", {QStringLiteral("--version")}},
                    CommandCase{"nc", {QStringLiteral("nc"), QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"),
                                       QStringLiteral("-o"), QStringLiteral("@DATA@/out.nc")}}),
    [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

} // namespace
