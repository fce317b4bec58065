/*
 * Runs the check command on designs made by the new command and compares its exit code, text lines
 * and JSON with a table of expected findings. Each row is run twice as text, to show that the
 * output is stable, and once with --json, to show that both forms tell the same. A second test
 * covers command lines that can't be run. The exit codes kept here are 0 for nothing to correct, 1
 * for findings or a design that can't be read, and 2 for a malformed command.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "test_support.h"

using namespace hanko;

namespace {

// Makes the design only if the data folder doesn't hold it yet, so both tests can share
// empty10.png. The file name is the only key: a call with other arguments but a name already in
// use gets the old design back. A failed run is reported but the path is still returned.
QString nameDesign(const QString &file, const QStringList &newArgs)
{
    const QString path = QDir(test::dataDir()).filePath(file);
    if (!QFile::exists(path)) {
        QByteArray err;
        EXPECT_EQ(test::runHanko(QStringList{QStringLiteral("new")} + newArgs + QStringList{QStringLiteral("-o"), path},
                                 nullptr, &err),
                  0)
            << err.toStdString();
    }
    return path;
}

// The first column of every line: the kinds, in order.
QStringList kinds(const QByteArray &out)
{
    // Empty parts are skipped because the newline at the end of the output would otherwise count
    // as one more kind. A line without a tab comes back whole, which is how the "no findings"
    // sentence gets into the list.
    QStringList k;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        k << line.section(QLatin1Char('\t'), 0, 0);
    return k;
}

QStringList repeat(int n, const char *kind) { return QStringList(n, QString::fromLatin1(kind)); }

} // namespace

TEST(CheckCli, NameDesignsGiveTheirFindings)
{
    const QStringList yamada15 = {"--size", "15", "--sei", "山田", "--mei", "太郎"};
    const QStringList yamada13 = {"--size", "13.5", "--sei", "山田", "--mei", "太郎"};
    const QStringList shop24 = {"--size", "角24", "--sei", "株式会社山田商店", "--typeface", "行書", "--direction", "右から左"};
    const QString none = QStringLiteral("指摘はありません。");
    // The expected kinds hold each line of the text output, so also the two that aren't findings:
    // the "no findings" sentence and the offer to compensate.
    struct Row {
        const char *name;
        QString design;
        QStringList options;
        int exit;
        QStringList kinds;
    };
    const QString y15 = nameDesign("yamada15.png", yamada15), y13 = nameDesign("yamada13.png", yamada13),
                  s24 = nameDesign("shop24.png", shop24), empty = nameDesign("empty10.png", {"--size", "10"}),
                  suzuki = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    // The exit code doesn't follow from the number of kinds alone. The registered design prints a
    // note and still exits with 0, because the note is followed by the "no findings" sentence.
    const Row rows[] = {
        // The default V-bit thins every character; the correction saves them.
        {"山田太郎 15", y15, {}, 1, repeat(6, "thinned-stroke") << "offer-compensation"},
        // ... and then closes the narrowest gaps.
        {"山田太郎 15 compensated", y15, {"--compensate"}, 1, repeat(7, "unopened-gap")},
        {"山田太郎 15 fine end mill", y15, {"--tool", "flat:0.05"}, 0, {none}},
        {"山田太郎 13.5 shallow", y13, {"--depth-main", "0.4"}, 1, repeat(3, "thinned-stroke") << "offer-compensation"},
        {"角24 registered", s24, {"--registered", "--tool", "flat:0.05"}, 0, {"registered-note", none}},
        {"鈴木 13.5", suzuki, {}, 1,
         QStringList{"thin-stroke", "eaten-stroke"} + repeat(7, "thinned-stroke") << "offer-compensation"},
        {"empty 10", empty, {}, 1, {"blank-face"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray out, again, err;
        const QStringList args = QStringList{QStringLiteral("check"), row.design} + row.options;
        // An ASSERT ends the whole test, so the rows after a wrong exit code don't run; a wrong
        // EXPECT lets the loop go on.
        ASSERT_EQ(test::runHanko(args, &out, &err), row.exit) << err.toStdString() << out.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(kinds(out), row.kinds) << out.toStdString();
        // Stable: the same design, the same lines.
        ASSERT_EQ(test::runHanko(args, &again), row.exit);
        EXPECT_EQ(out, again);
        // Every finding line: kind, place, sentence and advice.
        for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // These two kinds of line have no place and no advice, so the three-column rule below
            // doesn't hold for them.
            if (line == none || line.startsWith(QStringLiteral("offer")))
                continue;
            const QStringList cols = line.split(QLatin1Char('\t'));
            ASSERT_EQ(cols.size(), 3) << line.toStdString();
            // Millimetres have exactly two decimals and may be negative, while pixel numbers have
            // no sign: "X -1.25 Y 3.00 mm (画素 12, 40)" would match.
            EXPECT_TRUE(cols[1].contains(QRegularExpression(QStringLiteral("^X -?\\d+\\.\\d\\d Y -?\\d+\\.\\d\\d mm \\(画素 \\d+, \\d+\\)$"))))
                << line.toStdString();
            EXPECT_TRUE(cols[2].endsWith(QStringLiteral("。"))) << line.toStdString();
        }
        // --json carries the same findings.
        QByteArray json;
        ASSERT_EQ(test::runHanko(args + QStringList{QStringLiteral("--json")}, &json), row.exit);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        QStringList jsonKinds;
        for (const QJsonValue &f : o.value(QStringLiteral("findings")).toArray())
            jsonKinds << f.toObject().value(QStringLiteral("kind")).toString();
        // JSON tells the offer as a flag and the absence of findings as an empty list, so both
        // lines are taken out before comparing. The first row's seven text lines become six JSON
        // kinds.
        QStringList textKinds = row.kinds;
        textKinds.removeAll(none);
        textKinds.removeAll(QStringLiteral("offer-compensation"));
        EXPECT_EQ(jsonKinds, textKinds);
        EXPECT_EQ(o.value(QStringLiteral("compensation_saves")).toBool(), row.kinds.contains("offer-compensation"));
        // The count isn't the length of the list: the registered design has its note in
        // "findings", yet its count must not be above 0.
        EXPECT_EQ(o.value(QStringLiteral("count")).toInt() > 0, row.exit == 1);
    }
}

TEST(CheckCli, MalformedCommandsAndHelp)
{
    const QString design = nameDesign("empty10.png", {"--size", "10"});
    struct Row {
        const char *name;
        QStringList args;
    };
    // The depth 0.3 has the form of a number but is refused, while the table above passes 0.4.
    const Row rows[] = {
        {"no design", {"check"}},
        {"two designs", {"check", design, design}},
        {"unknown option", {"check", design, "--bogus"}},
        {"depth not an item", {"check", design, "--depth-main", "0.3"}},
        {"bad tool", {"check", design, "--tool", "v:200:0.1"}},
        {"tool without value", {"check", design, "--tool"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray err;
        EXPECT_EQ(test::runHanko(row.args, nullptr, &err), 2);
        EXPECT_TRUE(err.startsWith("hanko check: ")) << err.toStdString();
    }
    QByteArray err;
    // The command itself is well formed here and only the file is absent, so the code is 1 and not
    // 2.
    EXPECT_EQ(test::runHanko({"check", QDir(test::dataDir()).filePath("missing.png")}, nullptr, &err), 1);
    QByteArray help;
    ASSERT_EQ(test::runHanko({"--help"}, &help), 0);
    // The spaces around the word match its entry in the list of commands, not a mention within a
    // sentence.
    EXPECT_TRUE(help.contains("  check ")) << help.toStdString();
    ASSERT_EQ(test::runHanko({"check", "--help"}, &help), 0);
    EXPECT_TRUE(help.contains("--registered")) << help.toStdString();
}
