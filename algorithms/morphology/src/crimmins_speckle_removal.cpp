#include "algorithms/morphology/crimmins_speckle_removal.h"

#include "count_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "api/wide_loops.h"

namespace {

// The sweeps run on S * level: S = 1 raises (the dark test), S = -1 lowers
// (the light test, which is the dark test on the negated levels). The tests
// are bitwise so that the row loops run on vectors.
inline bool passes(int v, int a, int c) {
    return (a >= v + 2) | (c >= v + 2) | ((a > v) & (c >= v));
}

template <int S> constexpr int end_level = S > 0 ? 255 : 0;

// One pixel of a row or column sweep, or of the corner step.
template <int S> inline void step_level(int &level, int a, int c) {
    const int v = S * level;
    if (passes(v, S * a, S * c) && v < S * end_level<S>)
        level += S;
}

// A row of an interior sweep, in two parts. The left neighbour is the only
// pixel of the row that has moved before a pixel is tested, by one level at
// most, so each pixel gets two outcomes: bit 0 for an unmoved left neighbour,
// bit 1 for a moved one (the second holds whenever the first does).
template <int S>
inline void row_outcomes(const int *__restrict up, const int *__restrict mid,
                         const int *__restrict down, int nx, std::uint8_t *__restrict out) {
    for (int x = 1; x < nx - 1; ++x) {
        const int v = S * mid[x], l = S * mid[x - 1], r = S * mid[x + 1];
        const bool others = passes(v, S * up[x], S * down[x]) |
                            passes(v, S * up[x - 1], S * down[x + 1]) |
                            passes(v, S * down[x - 1], S * up[x + 1]) | (r >= v + 2);
        const bool movable = v < S * end_level<S>;
        const bool still = others | (l >= v + 2) | ((l > v) & (r >= v));
        const bool moved = others | (l + 1 >= v + 2) | ((l + 1 > v) & (r >= v));
        out[x] = std::uint8_t((movable & still) | (movable & moved) << 1);
    }
}

// ... then the moves. Outcome 3 moves and 0 does not, whatever the left
// neighbour did; only outcome 2 follows the left neighbour, so the moves are
// settled from left to right in the blocks of eight that hold a 2 (rare but
// in flat areas), and the levels change in one pass. The outcomes end with
// zeros for the blocks read past nx - 2.
template <int S> inline void row_moves(int *__restrict mid, std::uint8_t *__restrict f, int nx) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::uint8_t left = 0;
    for (int x = 1; x < nx - 1; x += 8) {
        std::uint64_t w;
        std::memcpy(&w, f + x, sizeof w);
        if (((w >> 1) & ~w & ones) == 0) {
            left = f[x + 7] & 1;
            continue;
        }
        for (int k = x; k < x + 8; ++k) {
            left = (f[k] & 1) | ((f[k] >> 1) & left);
            f[k] = left;
        }
    }
    for (int x = 1; x < nx - 1; ++x)
        mid[x] += S * (f[x] & 1);
}

// Rows 1 to ny - 2 from the top: the row above has had its sweep, the row
// below has not.
template <int S> inline void interior(int_store &w, std::uint8_t *outcomes) {
    const int nx = w.size[0], ny = w.size[1];
    for (int y = 1; y < ny - 1; ++y) {
        row_outcomes<S>(w.row(y - 1), w.row(y), w.row(y + 1), nx, outcomes);
        row_moves<S>(w.row(y), outcomes, nx);
    }
}

QOR_WIDE_FLAT_LOOPS void
interior_sweeps(int_store &w, std::uint8_t *outcomes) {
    interior<1>(w, outcomes);
    interior<-1>(w, outcomes);
}

// Elements 1 to n - 2 of a line `step` apart, each tested with the pair
// (previous, next).
template <int S> void line_sweep(int *p, std::ptrdiff_t step, int n) {
    for (int i = 1; i < n - 1; ++i)
        step_level<S>(p[i * step], p[(i - 1) * step], p[(i + 1) * step]);
}

void line_sweeps(int *p, std::ptrdiff_t step, int n) {
    line_sweep<1>(p, step, n);
    line_sweep<-1>(p, step, n);
}

void corner(int &level, int a, int c) {
    step_level<1>(level, a, c);
    step_level<-1>(level, a, c);
}

// int() of a level that cannot leave 0 to 255 for finite data; NaN gives 0.
int level_of(double w) {
    if (!(w >= 0.0))
        return 0;
    return w < 255.0 ? int(w) : 255;
}

} // namespace

void algo::detail::crimmins_level_sweeps(int_store &w, int iterations) {
    const int nx = w.size[0], ny = w.size[1];
    if (nx == 0 || ny == 0)
        return;
    std::vector<std::uint8_t> outcomes(std::size_t(nx) + 8, 0);
    const std::ptrdiff_t stride = w.stride[1];
    for (int i = 0; i < iterations; ++i) {
        if (nx >= 3 && ny >= 3)
            interior_sweeps(w, outcomes.data());
        if (nx >= 3) {
            line_sweeps(w.row(0), 1, nx);
            line_sweeps(w.row(ny - 1), 1, nx);
        }
        if (ny >= 3) {
            line_sweeps(w.row(0), stride, ny);
            line_sweeps(w.row(0) + (nx - 1), stride, ny);
        }
        if (nx >= 2 && ny >= 2) {
            const int r = nx - 1, b = ny - 1;
            corner(w(0, 0), w(1, 0), w(0, 1));
            corner(w(r, 0), w(r - 1, 0), w(r, 1));
            corner(w(r, b), w(r, b - 1), w(r - 1, b));
            corner(w(0, b), w(0, b - 1), w(1, b));
        }
    }
}

void crimmins_speckle_removal(float_store &data, const bool_store &background,
                              const bool_store &roi, int iterations) {
    algo::detail::require_masks(data, background, roi);
    if (iterations < 1)
        return;
    // The bounds start at 1e30 and -1e30.
    float smallest, largest;
    masked_min_max(data, background, roi, smallest, largest);
    const float lo = smallest < 1e30f ? smallest : 1e30f;
    const float hi = largest > -1e30f ? largest : -1e30f;
    const float range = hi - lo;
    if (!(double(range) >= 1e-10) || !std::isfinite(range))
        return;

    // s rises with the value, so its extremes are those of the extreme values.
    const float scale = 255.999f / range;
    const float h = (smallest - lo) * scale, g = (largest - lo) * scale;
    // One value beyond a start bound gives g = h, and 255 / 0 no levels.
    if (!(g > h))
        return;
    const float stretch = 255.0f / (g - h);
    const int nx = data.size[0], ny = data.size[1];
    int_store levels(nx, ny);
    levels.fill(0);
    algo::for_processed(data, background, roi, [&](float v, int x, int y) {
        const float s = (v - lo) * scale;
        levels(x, y) = level_of(double((s - h) * stretch) + 0.5);
    });

    algo::detail::crimmins_level_sweeps(levels, iterations);

    algo::for_processed(data, background, roi, [&](float &v, int x, int y) {
        v = float(levels(x, y)) / 255.0f * range + lo;
    });
}
