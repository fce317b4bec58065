/*
 * Checks the functions that turn the choices of the name entry window into a shop address, without
 * sending anything. The size decides the entry labels and the size parameter, typeface and
 * direction become short codes, and names are percent-encoded. nameImageUrl brings these together,
 * so its test also fixes the parameter order and the script chosen for each kind of seal.
 */
#include <gtest/gtest.h>

#include "base/hanko_error.h"
#include "sources/name_request.h"

using namespace hanko;

TEST(NameRequest, EntryLabelsBySizeIndex)
{
    // Index -1 is what a combo box reports with nothing selected; it gets the same single field as
    // the smallest sizes.
    struct Row {
        int index;
        const char *label1;
        bool two;
    };
    // "10"-"12" one name, "13.5"-"18" surname and given name, "角9"-"角12" a
    // surname, "角13.5"-"角18" both, "角21" and "角24" a company name.
    const Row rows[] = {{0, "姓または名", false}, {1, "姓または名", false}, {2, "姓または名", false},
                        {3, "姓", true},          {4, "姓", true},          {5, "姓", true},
                        {6, "姓", true},          {7, "姓", false},         {8, "姓", false},
                        {9, "姓", false},         {10, "姓", true},         {11, "姓", true},
                        {12, "姓", true},         {13, "会社名", false},    {14, "会社名", false},
                        {-1, "姓または名", false}};
    for (const Row &r : rows) {
        const NameEntryLabels l = nameEntryLabels(r.index);
        EXPECT_EQ(l.label1, QString::fromUtf8(r.label1)) << r.index;
        // The second label is filled in even for one field, so a caller must go by twoFields to
        // decide whether to show it.
        EXPECT_EQ(l.label2, QStringLiteral("名")) << r.index;
        EXPECT_EQ(l.twoFields, r.two) << r.index;
    }
}

TEST(NameRequest, Codes)
{
    const char *syotai[] = {"t", "i", "ko", "r", "ka", "g"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(syotaiCode(i), QString::fromLatin1(syotai[i]));
    // With nothing selected the code is empty, not that of the first entry.
    EXPECT_EQ(syotaiCode(-1), QString());
    EXPECT_EQ(mukiCode(0), QStringLiteral("tate"));
    EXPECT_EQ(mukiCode(1), QStringLiteral("migi"));
    EXPECT_EQ(mukiCode(2), QStringLiteral("hidari"));
    EXPECT_EQ(mukiCode(-1), QString());
    // The parameter is the number times 20, with 角 ignored: 10.5 gives 210 and 角24 gives 480.
    EXPECT_EQ(sizeParameter(QStringLiteral("10.5")), QStringLiteral("210"));
    EXPECT_EQ(sizeParameter(QStringLiteral("角24")), QStringLiteral("480"));
    EXPECT_EQ(sizeParameter(QStringLiteral("13.5")), QStringLiteral("270"));
    EXPECT_EQ(sizeParameter(QStringLiteral("角9")), QStringLiteral("180"));
    // By the same rule 11 would give 220, but a size that is not offered is refused.
    EXPECT_THROW(sizeParameter(QStringLiteral("11")), HankoError);
}

TEST(NameRequest, QueryEncoding)
{
    EXPECT_EQ(encodeQueryValue(QStringLiteral("山田")), QByteArray("%E5%B1%B1%E7%94%B0"));
    // A space becomes a plus sign, which is why a real plus has to be written as %2B below.
    EXPECT_EQ(encodeQueryValue(QStringLiteral("Ann Lee")), QByteArray("Ann+Lee"));
    EXPECT_EQ(encodeQueryValue(QStringLiteral("aZ09-._~")), QByteArray("aZ09-._~"));
    EXPECT_EQ(encodeQueryValue(QStringLiteral("a&b=c+d%/?#")), QByteArray("a%26b%3Dc%2Bd%25%2F%3F%23"));
    EXPECT_EQ(encodeQueryValue(QString()), QByteArray());
    // A character outside the basic plane: four UTF-8 bytes.
    EXPECT_EQ(encodeQueryValue(QString::fromUtf8("𠮷")), QByteArray("%F0%A0%AE%B7"));
}

TEST(NameRequest, UrlByMaterial)
{
    // Typeface and direction are left at their defaults, which must come out as t and tate. The
    // empty mei is still sent as a parameter.
    NameRequest r;
    r.sei = QStringLiteral("山田");
    r.sizeItem = QStringLiteral("10.5");
    EXPECT_EQ(nameImageUrl(QStringLiteral("http://shop"), r),
              QByteArray("http://shop/syotaiimage2.php?sei=%E5%B1%B1%E7%94%B0&mei=&muki=tate&syotai=t&size=210"));
    r.sei = QStringLiteral("Yamada Shoten");
    r.mei = QStringLiteral("太郎");
    r.typeface = 5;
    r.direction = 2;
    // The 角 in the size selects the other script, while the number still gives 24 x 20 = 480.
    r.sizeItem = QStringLiteral("角24");
    EXPECT_EQ(nameImageUrl(QStringLiteral("http://h:8080"), r),
              QByteArray("http://h:8080/syotaiimagekaku2.php?sei=Yamada+Shoten&mei=%E5%A4%AA%E9%83%8E&muki=hidari"
                         "&syotai=g&size=480"));
}
