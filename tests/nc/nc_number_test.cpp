/*
 * Pins down the exact text of two number formats: ncNumber for coordinates in thousandths,
 * generalNumber for values with up to fifteen significant digits.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <limits>

#include "base/hanko_error.h"
#include "nc/nc_number.h"

using namespace hanko;

TEST(NcNumber, ThousandthsHalvesToEvenAlwaysWithPoint)
{
    // Ties go to the even thousandth: 0.0015 and 0.0025 both give 0.002. A value that rounds to
    // zero loses its minus sign.
    const struct {
        double mm;
        const char *text;
    } cases[] = {
        {0.025, "0.025"},   {-0.075, "-0.075"}, {3, "3.0"},        {0, "0.0"},        {-2, "-2.0"},
        {0.1, "0.1"},       {-0.0004, "0.0"},   {0.0005, "0.0"},   {0.0015, "0.002"}, {0.0025, "0.002"},
        {-0.0035, "-0.004"}, {1.2344999, "1.234"}, {12.5, "12.5"}, {-10.05, "-10.05"}, {0.99999, "1.0"},
        {-0.9996, "-1.0"},  {1234.5678, "1234.568"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ncNumber(c.mm), QString::fromLatin1(c.text)) << c.mm;
}

TEST(NcNumber, GeneralFormatFifteenDigits)
{
    // Small values turn to exponent form between 0.00001 and 1E-6, large ones at sixteen digits
    // before the point: 1E15.
    const struct {
        double v;
        const char *text;
    } cases[] = {
        {10.0 * 200 / 180, "11.1111111111111"},
        {10, "10"},
        {12.5, "12.5"},
        {10.5 * 210 / 190, "11.6052631578947"},
        {0.1, "0.1"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {-3.25, "-3.25"},
        {2.0 / 3, "0.666666666666667"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(generalNumber(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(NcNumber, ValuesOutsideTheCountRangeThrow)
{
    // In thousandths 9.2e15 is 9.2e18, just below the 64-bit limit of about 9.223e18; 9.3e15 is
    // beyond it.
    EXPECT_EQ(ncNumber(9.2e15), QStringLiteral("9200000000000000.0"));
    EXPECT_EQ(ncNumber(-9.2e15), QStringLiteral("-9200000000000000.0"));
    for (double v : {9.3e15, -9.3e15, 1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(ncNumber(v), HankoError) << v;
}
