/*
 * Equalizes the processed pixels over 256 levels. The histogram is walked in quotas of one 256th
 * of the pixels, which gives each old level a span of new levels from left to right. The rule then
 * picks a place in that span: its middle, a random point, or the neighbours' mean held to the
 * span. The chosen level is scaled back to the image range and blended with a linearly stretched
 * copy.
 */
#include "algorithms/filters/histogram_equalization.h"

#include "count_check.h"
#include "park_miller_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

// A level held to +-2^28 before it becomes an int (NaN gives 0), so that the
// sum of eight of them fits any int.
int level_of(float v) {
    constexpr float limit = 268435456.0f;
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -limit, limit));
}

} // namespace

void histogram_equalization(float_store &data, const bool_store &bkgr, const bool_store &roi,
                            int rule, float fade, std::optional<std::uint32_t> seed) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    if (rule < 1 || rule > 3)
        return;

    // The generator: a first step, then a warm-up that grows with the image.
    double m = double(seed ? *seed : std::uint32_t(std::time(nullptr)));
    // Random numbers serve rule 2 alone, so the seed has no effect on the other rules.
    if (rule == 2) {
        m = std::fmod(m * 16807.0, 2147483647.0);
        const double n = std::trunc(
            std::sqrt(double(std::int64_t(nx) * ny)) * (1.0 + m * algo::pm::scale) + 0.5);
        m = double(algo::pm::jump(std::uint64_t(m), std::uint64_t(n)));
    }

    float lo = 1.0e30f, hi = -1.0e30f;
    std::int64_t N = 0;
    algo::for_processed(data, bkgr, roi, [&](float v, int, int) {
        if (lo > v)
            lo = v;
        if (hi < v)
            hi = v;
        ++N;
    });
    const std::int64_t q = N / 256;
    // Fewer than 256 pixels give no quota; equal values no range.
    if (q == 0 || !(hi > lo))
        return;

    // stretch maps lo to 0 and keeps hi at hi. The factor 255.999 puts hi itself in level 255
    // rather than 256.
    const float stretch = hi / (hi - lo), to_level = 255.999f / (hi - lo);
    std::vector<float> T(std::size_t(nx) * std::size_t(ny));
    std::vector<int> L(T.size());
    std::array<std::int64_t, 256> H{};
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        for (int x = 0; x < nx; ++x) {
            const std::size_t k = std::size_t(y) * std::size_t(nx) + std::size_t(x);
            // Unprocessed pixels get a level too, because rule 3 reads neighbours without the
            // masks; their values may lie outside lo to hi, and they stay out of H.
            T[k] = (d[x] - lo) * stretch;
            L[k] = level_of((d[x] - lo) * to_level);
            if (algo::processed(b[x], r[x]))
                ++H[std::size_t(std::clamp(L[k], 0, 255))];
        }
    }

    std::array<int, 256> left{}, right{}, fresh{};
    std::int64_t s = 0;
    int R = 0;
    for (int z = 0; z < 256; ++z) {
        left[std::size_t(z)] = R;
        s += H[std::size_t(z)];
        // With q = 10 and 25 pixels in level 0, R goes from 0 to 2 and 5 pixels carry over, so the
        // span is 0 to 2. As q is rounded down, R can pass 255, hence the clamp when a level is
        // stored.
        while (s > q) {
            s -= q;
            ++R;
        }
        right[std::size_t(z)] = R;
        fresh[std::size_t(z)] =
            rule == 1 ? (left[std::size_t(z)] + R) / 2 : R - left[std::size_t(z)];
    }

    // The outermost rows and columns keep their old levels, since rule 3 needs eight neighbours.
    for (int y = 1; y + 1 < ny; ++y)
        for (int x = 1; x + 1 < nx; ++x) {
            int *at = L.data() + std::size_t(y) * std::size_t(nx) + std::size_t(x);
            const std::size_t z = std::size_t(std::clamp(*at, 0, 255));
            int level;
            if (left[z] == right[z]) {
                level = left[z];
            } else if (rule == 1) {
                level = fresh[z];
            } else if (rule == 2) {
                m = std::fmod(m * 16807.0, 2147483647.0);
                level = left[z] + int(double(fresh[z]) * m * algo::pm::scale);
            } else {
                // Levels are replaced in place, so the neighbours above and to the left may
                // already hold new levels, while those to the right and below hold old ones. The
                // scan order is part of the result.
                const int *up = at - nx, *down = at + nx;
                const std::int64_t sum = std::int64_t(up[-1]) + up[0] + up[1] + at[-1] + at[1] +
                                         down[-1] + down[0] + down[1];
                level =
                    std::clamp(int(std::clamp<std::int64_t>(sum / 8, 0, 255)), left[z], right[z]);
            }
            *at = std::clamp(level, 0, 255);
        }

    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        const std::size_t k = std::size_t(y) * std::size_t(nx) + std::size_t(x);
        // Level 255 becomes hi, the same top as in T: level 51 with hi = 200 gives 40.
        const float e = float(L[k]) * hi / 255.0f;
        v = (1 - fade) * T[k] + fade * e;
    });
}
