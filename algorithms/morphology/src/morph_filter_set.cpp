#include "algorithms/morphology/morph_filter_set.h"

#include "count_check.h"
#include "disc_sweep.h"
#include "row_streams.h"

#include "algorithms/core/row_workers.h"
#include "api/wide_loops.h"
#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace {

using algo::detail::disc_sweep;
using algo::detail::take_max;
using algo::detail::take_min;

// Half-width of the disc in each row dy = -q ... q (index dy + q), -1 for an
// empty row. The disc test is in single precision from the unrounded diameter.
std::vector<int> disc_rows(float diameter, int q) {
    const float r = 0.5f * diameter;
    const float r2 = r * r;
    std::vector<int> half(2 * q + 1, -1);
    for (int dy = -q; dy <= q; ++dy)
        for (int dx = 0; dx <= q; ++dx) {
            const float fx = float(dx), fy = float(dy);
            if (fx * fx + fy * fy <= r2)
                half[dy + q] = dx;
        }
    return half;
}

// d = value(x, d) at the processed pixels of row y; the others keep theirs.
template <class Value>
void write_processed(float_store &data, const bool_store &bkgr, const bool_store &roi, int y,
                     Value value) {
    float *d = data.row(y);
    const bool *__restrict b = bkgr.row(y);
    const bool *__restrict r = roi.row(y);
    if (algo::detail::row_processed(b, r, data.size[0]))
        for (int x = 0; x < data.size[0]; ++x)
            d[x] = value(x, d[x]);
    else
        for (int x = 0; x < data.size[0]; ++x)
            d[x] = algo::detail::processed_or(b[x], r[x], value(x, d[x]), d[x]);
}

// A code's value at x from the last sweep's upper and lower rows and the
// pixel's own value f. After two sweeps upper is D(E) and lower E(D); for
// codes 8 to 10 it is the difference that G is reduced by.
template <int Code> float formula(const float *up, const float *lo, int x, float f) {
    if constexpr (Code == 1 || Code == 4)
        return up[x];
    else if constexpr (Code == 2 || Code == 3)
        return lo[x];
    else if constexpr (Code == 5 || Code == 9 || Code == 14)
        return up[x] - f;
    else if constexpr (Code == 6 || Code == 10 || Code == 13)
        return f - lo[x];
    else if constexpr (Code == 7 || Code == 8)
        return up[x] - lo[x];
    else if constexpr (Code == 11)
        return f - up[x];
    else
        return lo[x] - f; // 12
}

// The source rows of one band: its own rows from the data, those of the
// bands around it from copies taken before any band writes.
struct band_rows {
    float_store *data;
    int y0, y1, nx;
    const float *above; // rows from above_first to y0
    int above_first;
    const float *below; // rows from y1 on
    const float *operator()(int y) const {
        if (y < y0)
            return above + std::size_t(y - above_first) * std::size_t(nx);
        if (y >= y1)
            return below + std::size_t(y - y1) * std::size_t(nx);
        return data->row(y);
    }
};

constexpr bool two_sweeps(int code) {
    return code == 3 || code == 4 || (code >= 11 && code <= 14);
}

// Rows y0 ... y1 - 1. Only rows below the one written are read later, so
// each code writes into the data it reads. Two-pass codes feed the first
// sweep's rows straight into the second.
template <int Code>
QOR_WIDE_FLAT_LOOPS void run_band(float_store &data, const bool_store &bkgr, const bool_store &roi,
                                  const std::vector<int> &half, band_rows rows) {
    const int nx = data.size[0], q = int(half.size()) / 2, y0 = rows.y0, y1 = rows.y1;
    auto write = [&](int y, const float *up, const float *lo) {
        write_processed(data, bkgr, roi, y,
                        [&](int x, float f) { return formula<Code>(up, lo, x, f); });
    };
    if constexpr (Code == 3 || Code == 12 || Code == 13) {
        disc_sweep<take_max, band_rows> d(rows, bkgr, roi, half, std::max(0, y0 - q));
        auto dilated = [&d](int) { return d.next(); };
        disc_sweep<take_min, decltype(dilated)> ed(dilated, bkgr, roi, half, y0);
        for (int y = y0; y < y1; ++y)
            write(y, nullptr, ed.next());
    } else if constexpr (Code == 4 || Code == 11 || Code == 14) {
        disc_sweep<take_min, band_rows> e(rows, bkgr, roi, half, std::max(0, y0 - q));
        auto eroded = [&e](int) { return e.next(); };
        disc_sweep<take_max, decltype(eroded)> de(eroded, bkgr, roi, half, y0);
        for (int y = y0; y < y1; ++y)
            write(y, de.next(), nullptr);
    } else {
        constexpr bool want_max = Code != 2 && Code != 6 && Code != 10;
        constexpr bool want_min = Code != 1 && Code != 5 && Code != 9;
        std::optional<disc_sweep<take_max, band_rows>> up;
        std::optional<disc_sweep<take_min, band_rows>> lo;
        if (want_max)
            up.emplace(rows, bkgr, roi, half, y0);
        if (want_min)
            lo.emplace(rows, bkgr, roi, half, y0);
        for (int y = y0; y < y1; ++y) {
            // A dilation or erosion of a row without skipped pixels goes
            // straight into it: the sweep holds the rows it still needs.
            if constexpr (Code == 1 || Code == 2)
                if (algo::detail::row_processed(bkgr.row(y), roi.row(y), nx)) {
                    if constexpr (Code == 1)
                        up->next(data.row(y));
                    else
                        lo->next(data.row(y));
                    continue;
                }
            write(y, up ? up->next() : nullptr, lo ? lo->next() : nullptr);
        }
    }
}

// Below this many operations a filter stays in one band (as the row workers
// keep small passes on one thread).
constexpr std::int64_t banded_work = std::int64_t(1) << 24;
constexpr int most_banded_q = 8;

// Bands of rows on the row workers. A band reads the rows within reach of
// its own, which the bands around it overwrite: those are copied first.
template <int Code>
void run(float_store &data, const bool_store &bkgr, const bool_store &roi,
         const std::vector<int> &half) {
    const int nx = data.size[0], ny = data.size[1], q = int(half.size()) / 2;
    const int reach = two_sweeps(Code) ? 2 * q : q;
    const std::int64_t disc_rows_n =
        std::count_if(half.begin(), half.end(), [](int w) { return w >= 0; });
    const std::int64_t row_work = std::int64_t(nx) * ((two_sweeps(Code) ? 2 : 1) * disc_rows_n + 4);
    const int workers = algo::detail::row_workers();
    // A large disc's sweeps hold many rows of levels, and every band would
    // load 2q rows more: those stay in one band.
    int bands = 1;
    if (q <= most_banded_q && workers > 1 &&
        (row_work * ny >= banded_work || algo::detail::row_workers_forced()))
        bands = std::clamp(ny / std::max(16, 4 * q), 1, 2 * workers);
    std::vector<int> start(std::size_t(bands) + 1);
    for (int k = 0; k <= bands; ++k)
        start[std::size_t(k)] = int(std::int64_t(ny) * k / bands);
    // Border k (between bands k - 1 and k) keeps rows start[k] - reach ... start[k] + reach.
    std::vector<std::size_t> copy_at(std::size_t(bands) + 1, 0);
    std::vector<int> copy_first(std::size_t(bands) + 1, 0), copy_end(std::size_t(bands) + 1, 0);
    std::size_t copied = 0;
    for (int k = 1; k < bands; ++k) {
        copy_first[std::size_t(k)] = std::max(0, start[std::size_t(k)] - reach);
        copy_end[std::size_t(k)] = std::min(ny, start[std::size_t(k)] + reach);
        copy_at[std::size_t(k)] = copied;
        copied +=
            std::size_t(copy_end[std::size_t(k)] - copy_first[std::size_t(k)]) * std::size_t(nx);
    }
    std::vector<float> copies(copied);
    if (bands > 1)
        algo::detail::for_rows(
            bands - 1, std::int64_t(2 * reach) * nx,
            [&](int, int b) {
                const std::size_t k = std::size_t(b) + 1;
                for (int y = copy_first[k]; y < copy_end[k]; ++y)
                    std::copy_n(data.row(y), nx,
                                copies.data() + copy_at[k] +
                                    std::size_t(y - copy_first[k]) * std::size_t(nx));
            },
            [](int) {});
    auto band = [&](int, int k) {
        const std::size_t b = std::size_t(k);
        band_rows rows{&data, start[b], start[b + 1], nx, nullptr, 0, nullptr};
        if (k > 0) {
            rows.above = copies.data() + copy_at[b];
            rows.above_first = copy_first[b];
        }
        if (k < bands - 1)
            rows.below = copies.data() + copy_at[b + 1] +
                         std::size_t(start[b + 1] - copy_first[b + 1]) * std::size_t(nx);
        run_band<Code>(data, bkgr, roi, half, rows);
    };
    algo::detail::for_rows(bands, row_work * (ny / bands + reach), band, [](int) {});
    if constexpr (Code >= 8 && Code <= 10) {
        float g = -1e30f;
        for (int y = 0; y < ny; ++y) {
            const float *d = data.row(y);
            const bool *b = bkgr.row(y);
            const bool *r = roi.row(y);
            for (int x = 0; x < nx; ++x)
                if (algo::processed(b[x], r[x]) && d[x] > g)
                    g = d[x];
        }
        for (int y = 0; y < ny; ++y)
            write_processed(data, bkgr, roi, y, [&](int, float f) { return g - f; });
    }
}

template <int... C>
void run_code(int code, std::integer_sequence<int, C...>, float_store &data, const bool_store &bkgr,
              const bool_store &roi, const std::vector<int> &half) {
    ((code == C + 1 ? run<C + 1>(data, bkgr, roi, half) : void()), ...);
}

} // namespace

void morph_filter_set(float_store &data, const bool_store &background, const bool_store &roi,
                      float diameter, int code) {
    algo::detail::require_masks(data, background, roi);
    // 2Q + 1 within 3 ... 99; this also keeps NaN and huge values away from int().
    if (!(diameter >= 1.5f && diameter < 99.5f) || code < 1 || code > 14)
        return;
    if (data.size[0] <= 0 || data.size[1] <= 0)
        return;
    const int q = int(double(diameter) + 0.5) / 2;
    run_code(code, std::make_integer_sequence<int, 14>(), data, background, roi,
             disc_rows(diameter, q));
}

void open_close_filter(float_store &data, const bool_store &background, const bool_store &roi,
                       float diameter) {
    morph_filter_set(data, background, roi, diameter, 3);
    morph_filter_set(data, background, roi, diameter, 4);
}

void close_open_filter(float_store &data, const bool_store &background, const bool_store &roi,
                       float diameter) {
    morph_filter_set(data, background, roi, diameter, 4);
    morph_filter_set(data, background, roi, diameter, 3);
}

#define MORPH_ENTRY(name, code)                                                                    \
    void name(float_store &data, const bool_store &background, const bool_store &roi,              \
              float diameter) {                                                                    \
        morph_filter_set(data, background, roi, diameter, code);                                   \
    }
MORPH_ENTRY(morph_dilation, 1)
MORPH_ENTRY(morph_erosion, 2)
MORPH_ENTRY(morph_opening, 3)
MORPH_ENTRY(morph_closing, 4)
MORPH_ENTRY(morph_dilation_gradient, 5)
MORPH_ENTRY(morph_erosion_gradient, 6)
MORPH_ENTRY(morph_gradient, 7)
MORPH_ENTRY(morph_de_q_gradient, 8)
MORPH_ENTRY(morph_di_q_gradient, 9)
MORPH_ENTRY(morph_ie_q_gradient, 10)
MORPH_ENTRY(morph_top_hat, 11)
MORPH_ENTRY(morph_bottom_hat, 12)
MORPH_ENTRY(morph_white_top_hat, 13)
MORPH_ENTRY(morph_black_top_hat, 14)
#undef MORPH_ENTRY
