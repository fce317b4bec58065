#pragma once
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "document/no_coverage.h"

namespace hanko {

constexpr int kPlaneSide = 601;

// A fixed 601 x 601 plane indexed (x, y), x the column. Column-major storage
// (offset x * 601 + y): the column walks of the carving and reshaping passes
// then run over contiguous memory.
template <class T>
class Plane {
public:
    Plane() : cells_(static_cast<size_t>(kPlaneSide) * kPlaneSide, T{}) {}

    // A y past 600 would silently land in the next column, which no sanitizer sees: checked in debug builds.
    // The check is an assertion, not a branch of the input: kept out of fuzzing's coverage.
    HANKO_NO_COVERAGE T &at(int x, int y)
    {
        Q_ASSERT(contains(x, y));
        return cells_[static_cast<size_t>(x) * kPlaneSide + y];
    }
    HANKO_NO_COVERAGE const T &at(int x, int y) const
    {
        Q_ASSERT(contains(x, y));
        return cells_[static_cast<size_t>(x) * kPlaneSide + y];
    }

    HANKO_NO_COVERAGE static bool contains(int x, int y) { return x >= 0 && y >= 0 && x < kPlaneSide && y < kPlaneSide; }

    HANKO_NO_COVERAGE void fill(T value) { fillCells(cells_.data(), cells_.size(), value); }
    // Fills the cells with x and y below w and h.
    HANKO_NO_COVERAGE void fill(T value, int w, int h)
    {
        for (int x = 0; x < w; ++x)
            fillCells(cells_.data() + static_cast<ptrdiff_t>(x) * kPlaneSide, static_cast<size_t>(std::max(h, 0)), value);
    }

    T *data() { return cells_.data(); }
    const T *data() const { return cells_.data(); }
    bool operator==(const Plane &) const = default;

private:
    // memset where the value allows (every cell is 0 in most fills): instrumented
    // builds check it once, where std::fill's loop was traced cell by cell.
    HANKO_NO_COVERAGE static void fillCells(T *cells, size_t n, T value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (std::all_of(bytes, bytes + sizeof(T), [&](unsigned char b) { return b == bytes[0]; })) {
            std::memset(cells, bytes[0], n * sizeof(T));
            return;
        }
        for (size_t i = 0; i < n; ++i)
            cells[i] = value;
    }

    std::vector<T> cells_;
};

using BytePlane = Plane<uint8_t>;
using IntPlane = Plane<int32_t>;

} // namespace hanko
