/*
 * Converts file names from raw bytes to QString and back, for valid UTF-8 and for bytes that are
 * not.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "base/native_name.h"

using namespace hanko;

TEST(NativeName, EveryNameComesBackAsTheSameBytes)
{
    // The overlong row splits its literal before the b, because the hex escape would otherwise
    // take that letter as a further digit.
    const struct {
        const char *name;
        QByteArray bytes;
        bool utf8;
    } rows[] = {
        {"plain", "design.png", true},
        {"japanese", "山田.png", true},
        {"four-byte character", "\xF0\x9F\x94\xB4.nc", true},
        {"latin-1 bytes", "d\xFF\xFE.png", false},
        {"overlong slash", "a\xC0\xAF" "b", false},
        {"encoded surrogate", "x\xED\xA0\x80y", false},
        {"cut-off character", "\xE5\xB1", false},
        {"stray continuation after a character", "\xE5\xB1\xB1\x80", false},
        {"empty", "", true},
    };
    for (const auto &r : rows) {
        const QString name = fileNameFromBytes(r.bytes);
        EXPECT_EQ(fileNameBytes(name), r.bytes) << r.name;
        EXPECT_EQ(hasKeptBytes(name), !r.utf8) << r.name;
        // Valid names must match Qt's own decoding; for the other rows only the way back to the
        // same bytes is fixed.
        if (r.utf8) {
            EXPECT_EQ(name, QFile::decodeName(r.bytes)) << r.name;
        }
        EXPECT_FALSE(hasKeptBytes(displayFileName(name))) << r.name;
    }
    // A real character outside the basic plane is a surrogate pair, not two kept bytes.
    EXPECT_FALSE(hasKeptBytes(QString::fromUtf8("\xF0\x9F\x94\xB4")));
}
