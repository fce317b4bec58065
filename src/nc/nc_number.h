#pragma once
#include <QString>

namespace hanko {

// A coordinate in mm as the NC program writes it: rounded to 0.001 (halves to
// even), no trailing zeros, always a decimal point ("0.025", "-2.0", "3.0").
// Throws HankoError when the thousandths do not fit a 64-bit count.
QString ncNumber(double mm);

// General number format: the shortest text of up to 15 significant digits,
// fixed notation between 1e-5 and 1e15, otherwise "1.5E-7" / "2E20".
QString generalNumber(double v);

} // namespace hanko
