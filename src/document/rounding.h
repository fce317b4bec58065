#pragma once
#include <cmath>

namespace hanko {

// Every rounding in the program rounds halves to even (2.5 -> 2, 3.5 -> 4).
// nearbyint honours the current rounding mode, which is never changed from
// the default round-to-nearest-even.
inline double roundEven(double v) { return std::nearbyint(v); }
inline int roundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace hanko
