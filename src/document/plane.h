#pragma once
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <vector>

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
    T &at(int x, int y)
    {
        Q_ASSERT(contains(x, y));
        return cells_[static_cast<size_t>(x) * kPlaneSide + y];
    }
    const T &at(int x, int y) const
    {
        Q_ASSERT(contains(x, y));
        return cells_[static_cast<size_t>(x) * kPlaneSide + y];
    }

    static bool contains(int x, int y) { return x >= 0 && y >= 0 && x < kPlaneSide && y < kPlaneSide; }

    void fill(T value) { std::fill(cells_.begin(), cells_.end(), value); }
    // Fills the cells with x and y below w and h.
    void fill(T value, int w, int h)
    {
        for (int x = 0; x < w; ++x)
            std::fill_n(cells_.begin() + static_cast<ptrdiff_t>(x) * kPlaneSide, h, value);
    }

    T *data() { return cells_.data(); }
    const T *data() const { return cells_.data(); }
    bool operator==(const Plane &) const = default;

private:
    std::vector<T> cells_;
};

using BytePlane = Plane<uint8_t>;
using IntPlane = Plane<int32_t>;

} // namespace hanko
