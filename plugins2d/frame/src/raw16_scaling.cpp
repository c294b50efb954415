/*
 * Turns float images into 16-bit counts and back, keeping the count 0 for masked pixels. A scale
 * is first measured over the unmasked values and then applied row by row, either into an array,
 * with the rows reversed on request, or into plain bytes. It maps the smallest value to 1 and the
 * largest to 65536, which is clamped to 65535. Reading back needs the inverse pair, so a caller
 * holding offset 1 and scale 2 passes -0.5 and 0.5.
 */
#include "frame2d/raw16_scaling.h"

#include "api/counted_lanes.h"
#include "api/wide_loops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// Counts are stored as they lie in memory here.
static_assert(std::endian::native == std::endian::little);

namespace {

template <class T, class U>
void take_size(qor::arrayStore<T, 2>& target, const qor::arrayStore<U, 2>& source) {
    // Storage of the right shape is kept with its old contents, so callers must write every
    // element afterwards.
    if (target.empty() || target.size[0] != source.size[0] || target.size[1] != source.size[1])
        target.resize(source.size[0], source.size[1]);
}

// mask may be null: every value counts. The extremes are those of one
// running std::min and std::max from the largest finite float and the lowest;
// which zero they hold does not change the scaling.
raw16_scaling scale_of(const qor::arrayStore<float, 2>& values,
                       const qor::arrayStore<bool, 2>* mask) {
    qor::range_lanes lanes;
    const int nx = values.size[0], ny = values.size[1];
    for (int y = 0; y < ny; ++y)
        lanes.add_row(values.row(y), mask ? mask->row(y) : nullptr, nullptr, nx);
    const float found_lo = lanes.min(), found_hi = lanes.max();
    // The limit stands first on purpose: a comparison with NaN is false, so a NaN result leaves
    // the limit in place.
    const float lo = std::min(std::numeric_limits<float>::max(), found_lo);
    const float hi = std::max(std::numeric_limits<float>::lowest(), found_hi);
    raw16_scaling s;
    // Taken in double, because the span of two finite floats can reach about 6.8e38 and overflow a
    // float.
    double range = double(hi) - double(lo);
    if (std::fabs(range) < 1e-10) {
        if (std::fabs(double(hi)) < 1e-10) {
            s.all_zero = true;
            s.offset = 1.0;
            s.scale = 1.0;
        } else {
            s.constant = true;
            s.offset = 0.0;
            // With offset 0 the single count 65535 gives the value back: for 7 the scale is about
            // 9362.14, and 65535 / scale is 7.
            s.scale = 65535.0 / double(hi);
        }
    } else {
        s.scale = 65535.0 / range;
        // Puts lo on 1, so that 0 stays free for masked pixels. For 10 to 20 the scale is 6553.5
        // and the offset -65534: 10 gives 1 and 20 gives 65536.
        s.offset = 1.0 - double(lo) * s.scale;
    }
    return s;
}

void to_raw16(qor::arrayStore<std::uint16_t, 2>& target, const qor::arrayStore<float, 2>& values,
              const qor::arrayStore<bool, 2>* mask, const raw16_scaling& s, bool flip) {
    take_size(target, values);
    const int nx = values.size[0], ny = values.size[1];
    // k is ny - 1 - y, the mirrored row. Without flip it goes unused and each row keeps its place.
    for (int y = ny - 1, k = 0; y >= 0; --y, ++k) {
        const float* v = values.row(y);
        const bool* m = mask ? mask->row(y) : nullptr;
        raw16_row(v, m, nx, s, reinterpret_cast<unsigned char*>(target.row(flip ? k : y)));
    }
}

// Masked is fixed at compile time, so the loop has no test for a null mask.
template <bool Masked>
[[gnu::always_inline]] inline void counts_of(const float* __restrict v,
                                             const bool* __restrict mask, int n, double scale,
                                             double offset, std::uint16_t fixed,
                                             std::uint16_t* __restrict out) {
    const auto* m = reinterpret_cast<const unsigned char*>(mask);
    for (int x = 0; x < n; ++x) {
        const std::uint16_t count = fixed ? fixed : raw16_rounded(v[x], scale, offset);
        // A set mask byte gives 1 - 1 = 0 and clears the count; a clear one gives 0 - 1, all ones,
        // and keeps it.
        out[x] = Masked ? std::uint16_t(count & (std::uint16_t(m[x] & 1u) - 1u)) : count;
    }
}

} // namespace

QOR_WIDE_LOOPS void raw16_row(const float* values, const bool* mask, int n,
                              const raw16_scaling& s, unsigned char* counts) {
    // 0 means no fixed count, which works because neither special case stores 0.
    const std::uint16_t fixed = s.all_zero ? 1 : s.constant ? 65535 : 0;
    // The counts may lie at any offset of the caller's bytes: copied in whole.
    alignas(64) std::uint16_t row[1024];
    // Blocks of 1024 fit the local row; the last may be shorter, as 1029 values go as 1024 and 5.
    for (int x0 = 0; x0 < n; x0 += 1024) {
        const int m = std::min(1024, n - x0);
        if (mask)
            counts_of<true>(values + x0, mask + x0, m, s.scale, s.offset, fixed, row);
        else
            counts_of<false>(values + x0, nullptr, m, s.scale, s.offset, fixed, row);
        std::memcpy(counts + std::size_t(x0) * 2, row, std::size_t(m) * 2);
    }
}

QOR_WIDE_LOOPS void raw16_row_to_values(const unsigned char* counts, int n, double scale,
                                        double offset, float* __restrict values,
                                        bool* __restrict background) {
    auto* b = reinterpret_cast<unsigned char*>(background);
    alignas(64) std::uint16_t row[1024];
    for (int x0 = 0; x0 < n; x0 += 1024) {
        const int m = std::min(1024, n - x0);
        std::memcpy(row, counts + std::size_t(x0) * 2, std::size_t(m) * 2);
        float* __restrict v = values + x0;
        unsigned char* __restrict bg = b + x0;
        for (int x = 0; x < m; ++x) {
            const std::uint16_t c = row[x];
            const float value = float(double(c) * scale + offset);
            // Any other count gives 0u - 1, all ones, and the value's bits pass unchanged.
            const std::uint32_t keep = 0u - std::uint32_t(c != 0); // 0 for a count of 0: +0.0f
            v[x] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) & keep);
            bg[x] = c == 0;
        }
    }
}

raw16_scaling raw16_scale(const qor::arrayStore<float, 2>& values) {
    return scale_of(values, nullptr);
}

raw16_scaling raw16_scale_masked(const qor::arrayStore<float, 2>& values,
                                 const qor::arrayStore<bool, 2>& mask) {
    return scale_of(values, &mask);
}

void float_to_raw16(qor::arrayStore<std::uint16_t, 2>& target,
                    const qor::arrayStore<float, 2>& values, const raw16_scaling& s, bool flip) {
    to_raw16(target, values, nullptr, s, flip);
}

void float_to_raw16_masked(qor::arrayStore<std::uint16_t, 2>& target,
                           const qor::arrayStore<float, 2>& values,
                           const qor::arrayStore<bool, 2>& mask, const raw16_scaling& s,
                           bool flip) {
    to_raw16(target, values, &mask, s, flip);
}

// Offset comes before scale here, the reverse of raw16_row_to_values. The mask is a float image, 1
// for background, and flip must match the one used for storing.
void raw16_to_float(qor::arrayStore<float, 2>& values, qor::arrayStore<float, 2>& mask,
                    const qor::arrayStore<std::uint16_t, 2>& stored, double offset, double scale,
                    bool flip) {
    take_size(values, stored);
    take_size(mask, stored);
    const int nx = stored.size[0], ny = stored.size[1];
    for (int y = ny - 1, k = 0; y >= 0; --y, ++k) {
        const std::uint16_t* s = stored.row(flip ? k : y);
        float* v = values.row(y);
        float* m = mask.row(y);
        for (int x = 0; x < nx; ++x) {
            if (s[x] == 0) {
                v[x] = 0.0f;
                m[x] = 1.0f;
            } else {
                v[x] = float(double(s[x]) * scale + offset);
                m[x] = 0.0f;
            }
        }
    }
}
