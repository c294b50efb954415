#pragma once

// Sums and extremes over the counted values of image rows, kept in several
// partial lanes so that the loops vectorise. A value counts where its skip
// flag is false and its keep flag true (a null flag row skips nothing or keeps
// everything).
#include <cstdint>

namespace qor {

// The smallest and largest counted value. NaN never counts, so the result is
// the set's minimum and maximum in any order, except which zero it is when
// both signs of zero count (callers that care look for the first one).
class range_lanes {
public:
    range_lanes();
    void add_row(const float* values, const bool* skip, const bool* keep, int n);
    float min() const; // +infinity when nothing counted
    float max() const; // -infinity

private:
    alignas(16) float lo_[16];
    alignas(16) float hi_[16];
};

// The sum of the counted values, or of their squared distances from a centre,
// accumulated in double in eight partial sums that are added at the end. The
// rounding differs from one running sum by a few units in the last place; the
// count is exact.
class sum_lanes {
public:
    sum_lanes();
    void add_row(const float* values, const bool* skip, const bool* keep, int n);
    void add_squares_row(const float* values, const bool* skip, const bool* keep, int n,
                         double centre);
    double sum() const;
    std::uint64_t count() const { return count_; }

private:
    alignas(16) double lanes_[8];
    std::uint64_t count_ = 0;
};

// In one pass, the sums of the counted values' distances from a pivot and of
// their squares, each in eight partial sums as above. A float pivot makes an
// uncounted pixel's distance exactly zero, so no mask enters the sums.
class moment_lanes {
public:
    explicit moment_lanes(float pivot);
    void add_row(const float* values, const bool* skip, const bool* keep, int n);
    double sum() const;
    double sum_of_squares() const;
    std::uint64_t count() const { return count_; }

private:
    alignas(16) double first_[8];
    alignas(16) double second_[8];
    std::uint64_t count_ = 0;
    float pivot_;
};

} // namespace qor
