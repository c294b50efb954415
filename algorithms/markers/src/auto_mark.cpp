#include "algorithms/markers/auto_mark.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/filters/median_filter_fast.h"
#include "algorithms/filters/reduced_course.h"
#include "algorithms/markers/revise_markers.h"
#include "count_check.h"
#include "x86_lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A size-derived number truncated toward zero; NaN gives 0 and absurd sizes
// stay far inside int.
int truncated(double v) {
    if (!(v == v))
        return 0;
    return int(std::clamp(std::trunc(v), -1e8, 1e8));
}

// Windows up to this half-size take their extremes directly, column extremes
// first, which vectorises; wider ones go by blocks of 2h + 1 (running extremes
// from each block's start and from its end). D holds no NaN and no -0, so
// every order gives the same values.
constexpr int direct_reach = 8;

// Row y of a window extreme of half-size h: col takes the extreme of the rows
// y - h .. y + h in every column, and out(x) for x in [h, nx - h) the extreme of
// col(x - h .. x + h). Both loops run along whole rows, two taps a sweep.
template <class Op>
[[gnu::always_inline]] inline void window_row_body(const float_store &in, int y, int h, float *col,
                                                   float *out, Op op) {
    const int nx = in.size[0], n = 2 * h + 1;
    const float *first = in.row(y - h);
    int j = 1;
    if (n == 1)
        std::copy_n(first, nx, col);
    else {
        const float *t = in.row(y - h + 1);
        for (int x = 0; x < nx; ++x)
            col[x] = op(first[x], t[x]);
        j = 2;
    }
    for (; j + 1 < n; j += 2) {
        const float *t = in.row(y - h + j), *u = in.row(y - h + j + 1);
        for (int x = 0; x < nx; ++x)
            col[x] = op(op(col[x], t[x]), u[x]);
    }
    if (j < n) {
        const float *t = in.row(y - h + j);
        for (int x = 0; x < nx; ++x)
            col[x] = op(col[x], t[x]);
    }
    const int m = nx - 2 * h; // outputs
    float *o = out + h;
    j = 1;
    if (n == 1)
        std::copy_n(col, m, o);
    else {
        for (int x = 0; x < m; ++x)
            o[x] = op(col[x], col[x + 1]);
        j = 2;
    }
    for (; j + 1 < n; j += 2)
        for (int x = 0; x < m; ++x)
            o[x] = op(op(o[x], col[x + j]), col[x + j + 1]);
    if (j < n)
        for (int x = 0; x < m; ++x)
            o[x] = op(o[x], col[x + j]);
}

template <class Op> void window_row_plain(const float_store &in, int y, int h, float *col,
                                          float *out, Op op) {
    window_row_body(in, y, h, col, out, op);
}

#ifdef VARNOK_X86_HAND_LANES
template <class Op>
__attribute__((target("avx2"))) void window_row_avx2(const float_store &in, int y, int h,
                                                     float *col, float *out, Op op) {
    window_row_body(in, y, h, col, out, op);
}
#endif

template <class Op>
void window_row(const float_store &in, int y, int h, float *col, float *out, Op op) {
#ifdef VARNOK_X86_HAND_LANES
    if (algo::detail::cpu_has_avx2()) {
        window_row_avx2(in, y, h, col, out, op);
        return;
    }
#endif
    window_row_plain(in, y, h, col, out, op);
}

// The window minimum or maximum along rows: out(x, y) for x in [x0, x1) takes
// the extreme of in(x - h .. x + h, y), each window inside the row.
template <class Op>
void window_along_rows(const float_store &in, float_store &out, int h, int x0, int x1, Op op) {
    const int nx = in.size[0], ny = in.size[1], L = 2 * h + 1;
    std::vector<float> g(static_cast<std::size_t>(nx)), b(static_cast<std::size_t>(nx));
    for (int y = 0; y < ny; ++y) {
        const float *s = in.row(y);
        for (int x = 0; x < nx; ++x)
            g[x] = x % L == 0 ? s[x] : op(g[x - 1], s[x]);
        for (int x = nx - 1; x >= 0; --x)
            b[x] = (x % L == L - 1 || x == nx - 1) ? s[x] : op(b[x + 1], s[x]);
        float *d = out.row(y);
        for (int x = x0; x < x1; ++x)
            d[x] = op(b[x - h], g[x + h]);
    }
}

// The same down the columns for rows [y0, y1) and columns [x0, x1), whole rows
// at a time.
template <class Op>
void window_along_columns(const float_store &in, float_store &out, int h, int y0, int y1, int x0,
                          int x1, Op op) {
    const int nx = in.size[0], ny = in.size[1], L = 2 * h + 1;
    float_store g(nx, ny), b(nx, ny);
    for (int y = 0; y < ny; ++y) {
        const float *s = in.row(y);
        float *d = g.row(y);
        if (y % L == 0)
            std::copy(s + x0, s + x1, d + x0);
        else {
            const float *p = g.row(y - 1);
            for (int x = x0; x < x1; ++x)
                d[x] = op(p[x], s[x]);
        }
    }
    for (int y = ny - 1; y >= 0; --y) {
        const float *s = in.row(y);
        float *d = b.row(y);
        if (y % L == L - 1 || y == ny - 1)
            std::copy(s + x0, s + x1, d + x0);
        else {
            const float *n = b.row(y + 1);
            for (int x = x0; x < x1; ++x)
                d[x] = op(n[x], s[x]);
        }
    }
    for (int y = y0; y < y1; ++y) {
        const float *p = b.row(y - h), *q = g.row(y + h);
        float *d = out.row(y);
        for (int x = x0; x < x1; ++x)
            d[x] = op(p[x], q[x]);
    }
}

struct lesser {
    float operator()(float a, float b) const { return b < a ? b : a; }
};
struct greater {
    float operator()(float a, float b) const { return b > a ? b : a; }
};

void zero_border_band(float_store &s, int w) {
    const int nx = s.size[0], ny = s.size[1];
    for (int y = 0; y < ny; ++y) {
        float *d = s.row(y);
        if (y < w || y >= ny - w)
            std::fill(d, d + nx, 0.0f);
        else {
            std::fill(d, d + std::min(w, nx), 0.0f);
            std::fill(d + std::max(nx - w, 0), d + nx, 0.0f);
        }
    }
}

// The lowest ring maximum when it lies below c, else c. A ring is left as soon
// as one of its values reaches the lowest so far, which cannot change the
// result: the pixel's excess c - (lowest) needs only rings below c.
float lowest_ring_max_below(const float_store &C, int x, int y, int r1, int r2, float c) {
    const int nx = C.size[0], ny = C.size[1];
    float best = c;
    for (std::int64_t r = r1; r < r2; r += 2) {
        const int xa = int(std::max<std::int64_t>(x - r, 0));
        const int xb = int(std::min<std::int64_t>(x + r, nx - 1));
        const int ya = int(std::max<std::int64_t>(y - r + 1, 0));
        const int yb = int(std::min<std::int64_t>(y + r - 1, ny - 1));
        float m = -1e30f; // a ring with no pixel inside the image
        bool reached = false;
        auto take_row = [&](std::int64_t yy) {
            if (reached || yy < 0 || yy >= ny)
                return;
            const float *s = C.row(int(yy));
            for (int xx = xa; xx <= xb; ++xx)
                m = s[xx] > m ? s[xx] : m;
            reached = m >= best;
        };
        auto take_column = [&](std::int64_t xx) {
            if (reached || xx < 0 || xx >= nx)
                return;
            for (int yy = ya; yy <= yb && !reached; ++yy) {
                const float v = C.row(yy)[xx];
                m = v > m ? v : m;
                reached = m >= best;
            }
        };
        take_row(y - r);
        take_row(y + r);
        take_column(x - r);
        take_column(x + r);
        if (!reached && m < best)
            best = m;
    }
    return best;
}

} // namespace

namespace algo::detail {

auto_mark_sizes auto_mark_sizes_for(double size) {
    auto_mark_sizes s{};
    s.presmooth = std::trunc(size + 0.01) > 7;
    s.window = truncated(size);
    s.w = truncated(size * 0.5 + 0.5);
    s.r1 = std::max(1, truncated(size * 0.125 + 0.5));
    s.r2 = std::max(1, truncated(size + 0.5));
    s.h = truncated(double(float(size * 0.25)) + 0.5) / 2;
    s.r = truncated(size * 2 + 0.5);
    return s;
}

void auto_mark_detection(const float_store &C, const bool_store &bkgr, const bool_store &roi,
                         int r1, int r2, float_store &D) {
    const int nx = C.size[0], ny = C.size[1];
    // Bands of rows, so that the rows their rings share stay in cache.
    constexpr int band = 8;
    for_rows(
        (ny + band - 1) / band, std::int64_t(nx) * 16 * band,
        [&](int, int k) {
            for (int y = k * band; y < std::min(ny, (k + 1) * band); ++y) {
                const float *c = C.row(y);
                const bool *b = bkgr.row(y), *o = roi.row(y);
                float *d = D.row(y);
                for (int x = 0; x < nx; ++x) {
                    d[x] = 0;
                    if (!algo::processed(b[x], o[x]) || !(c[x] >= 0.001f))
                        continue;
                    const float low = lowest_ring_max_below(C, x, y, r1, r2, c[x]);
                    d[x] = low < c[x] ? c[x] - low : 0.0f;
                }
            }
        },
        [](int) {});
}

void auto_mark_opening(float_store &D, int h) {
    float_store E;
    auto_mark_opening(D, h, E);
}

void auto_mark_opening(float_store &D, int h, float_store &E) {
    const int nx = D.size[0], ny = D.size[1];
    if (h <= 0 || nx < 2 * h + 1 || ny < 2 * h + 1)
        return;
    if (E.size[0] != nx || E.size[1] != ny)
        E.resize(nx, ny);
    if (h <= direct_reach) {
        // Bands of rows on the workers, so that the rows a band's windows share
        // stay in its cache; each worker keeps a row of column extremes.
        std::vector<std::vector<float>> cols(std::size_t(std::max(row_workers(), 1)),
                                             std::vector<float>(std::size_t(nx)));
        constexpr int band = 8;
        auto in_bands = [&](int rows, std::int64_t work, auto row) {
            for_rows(
                (rows + band - 1) / band, work * band,
                [&](int w, int b) {
                    for (int i = b * band; i < std::min(rows, (b + 1) * band); ++i)
                        row(cols[std::size_t(w)].data(), i);
                },
                [](int) {});
        };
        in_bands(ny, std::int64_t(nx) * (4 * h + 2), [&](float *col, int y) {
            float *e = E.row(y);
            if (y < h || y >= ny - h) {
                std::fill(e, e + nx, 0.0f);
                return;
            }
            std::fill(e, e + h, 0.0f);
            std::fill(e + nx - h, e + nx, 0.0f);
            window_row(D, y, h, col, e, lesser{});
        });
        if (nx < 4 * h + 1 || ny < 4 * h + 1)
            return;
        in_bands(ny - 4 * h, std::int64_t(nx) * (8 * h + 2), [&](float *col, int i) {
            const int y = 2 * h + i;
            window_row(E, y, 2 * h, col, D.row(y), greater{});
        });
        return;
    }
    float_store H(nx, ny);
    E.fill(0.0f);
    window_along_rows(D, H, h, h, nx - h, lesser{});
    window_along_columns(H, E, h, h, ny - h, h, nx - h, lesser{});
    if (nx < 4 * h + 1 || ny < 4 * h + 1)
        return;
    window_along_rows(E, H, 2 * h, 2 * h, nx - 2 * h, greater{});
    window_along_columns(H, D, 2 * h, 2 * h, ny - 2 * h, 2 * h, nx - 2 * h, greater{});
}

float ordered_sum_skipping_zeros(const float_store &s) {
    // Adding a zero of either sign to a sum that starts at +0 changes nothing,
    // so only the blocks holding another value are summed, in order. The
    // workers mark those blocks; the sum itself runs on one thread.
    constexpr int block = 16;
    const int nx = s.size[0], ny = s.size[1];
    const int blocks = nx / block, words = (blocks + 63) / 64;
    std::vector<std::uint64_t> marks(std::size_t(ny) * std::size_t(words), 0);
    for_rows(
        ny, std::int64_t(nx),
        [&](int, int y) {
            const float *c = s.row(y);
            std::uint64_t *m = marks.data() + std::size_t(y) * std::size_t(words);
            for (int k = 0; k < blocks; ++k) {
                std::uint32_t any = 0;
                for (int i = 0; i < block; ++i)
                    any |= std::bit_cast<std::uint32_t>(c[k * block + i]) << 1;
                if (any != 0)
                    m[k / 64] |= std::uint64_t(1) << (k % 64);
            }
        },
        [](int) {});
    float sum = 0;
    for (int y = 0; y < ny; ++y) {
        const float *c = s.row(y);
        const std::uint64_t *m = marks.data() + std::size_t(y) * std::size_t(words);
        for (int w = 0; w < words; ++w)
            for (std::uint64_t bits = m[w]; bits != 0; bits &= bits - 1) {
                const float *b = c + (w * 64 + std::countr_zero(bits)) * block;
                for (int i = 0; i < block; ++i)
                    sum += b[i];
            }
        for (int x = blocks * block; x < nx; ++x)
            sum += c[x];
    }
    return sum;
}

void auto_mark_range(const float_store &D, float &dmin, float &dmax) {
    const int nx = D.size[0], ny = D.size[1];
    dmin = dmax = D.count ? D.data[0] : 0.0f;
    if (D.count == 0 || std::isnan(D.data[0]))
        return; // no comparison with a NaN start succeeds
    // A scan from the first pixel keeps the first of the smallest (largest)
    // values and passes over NaN; so does a scan of each row from its first
    // value that is not NaN, the rows' results then scanned in row order.
    struct range {
        bool any = false;
        float lo = 0, hi = 0;
    };
    std::vector<range> rows(static_cast<std::size_t>(ny));
    for_rows(
        ny, std::int64_t(nx) * 2,
        [&](int, int y) {
            const float *d = D.row(y);
            int x = 0;
            while (x < nx && std::isnan(d[x]))
                ++x;
            if (x == nx)
                return;
            float lo = d[x], hi = d[x];
            for (++x; x < nx; ++x) {
                lo = d[x] < lo ? d[x] : lo;
                hi = d[x] > hi ? d[x] : hi;
            }
            rows[std::size_t(y)] = {true, lo, hi};
        },
        [](int) {});
    for (const range &r : rows)
        if (r.any) {
            dmin = r.lo < dmin ? r.lo : dmin;
            dmax = r.hi > dmax ? r.hi : dmax;
        }
}

void auto_mark_extraction(float_store &D, float T, int r, int limit,
                          std::vector<picked_cell> &picks) {
    const int nx = D.size[0], ny = D.size[1];
    picks.clear();
    if (D.count == 0 || std::isnan(D.data[0]) || limit <= 0)
        return; // a NaN first pixel is the scan's largest value, and not above 0
    struct entry {
        float v;
        std::uint32_t i;
    };
    // The candidates of each row on the workers, then all in row order.
    std::vector<std::vector<entry>> found(static_cast<std::size_t>(ny));
    for_rows(
        ny, std::int64_t(nx),
        [&](int, int y) {
            const float *d = D.row(y);
            std::vector<entry> &f = found[std::size_t(y)];
            for (int x = 0; x < nx; ++x)
                if (!(T > d[x]) && d[x] > 0)
                    f.push_back({d[x], std::uint32_t(std::int64_t(y) * nx + x)});
        },
        [](int) {});
    std::vector<entry> order, spare;
    for (const std::vector<entry> &f : found)
        order.insert(order.end(), f.begin(), f.end());
    // Largest value first, then the first in row order: the candidates, in row
    // order, sorted stably by falling value. They are all above 0, so their
    // bits, turned over, rise as the values fall; three passes of 11 bits.
    spare.resize(order.size());
    for (int shift = 0; shift < 32; shift += 11) {
        std::vector<std::uint32_t> start(2049, 0);
        auto digit = [shift](const entry &e) {
            return (~std::bit_cast<std::uint32_t>(e.v) >> shift) & 2047u;
        };
        for (const entry &e : order)
            ++start[digit(e) + 1];
        if (std::find(start.begin() + 1, start.end(), std::uint32_t(order.size())) != start.end())
            continue; // one digit for all
        for (int d = 0; d < 2048; ++d)
            start[std::size_t(d) + 1] += start[std::size_t(d)];
        for (const entry &e : order)
            spare[start[digit(e)]++] = e;
        order.swap(spare);
    }
    for (const entry &e : order) {
        if (int(picks.size()) >= limit)
            break;
        const int x = int(e.i % std::uint32_t(nx)), y = int(e.i / std::uint32_t(nx));
        if (D.row(y)[x] != e.v)
            continue; // erased by an earlier pick
        picks.push_back({x, y});
        const int xa = std::max(0, x - r),
                  xb = int(std::min<std::int64_t>(nx, std::int64_t(x) + r + 1));
        const int ya = std::max(0, y - r),
                  yb = int(std::min<std::int64_t>(ny, std::int64_t(y) + r + 1));
        for (int yy = ya; yy < yb; ++yy)
            std::fill(D.row(yy) + xa, D.row(yy) + xb, 0.0f);
    }
}

} // namespace algo::detail

void auto_mark(const float_store &data, const bool_store &bkgr, const bool_store &roi,
               qor::markersArray &markers, int polarity, double size, float threshold) {
    algo::detail::require_masks(data, bkgr, roi);
    markers.clear();
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0 || !data.data)
        return;
    const algo::detail::auto_mark_sizes z = algo::detail::auto_mark_sizes_for(size);

    float_store S, G;
    algo::detail::copy_store(S, data);
    if (z.presmooth) {
        // Signal and background start as the same copy smoothed alike: one
        // smoothing serves both.
        median_filter(S, bkgr, roi, 1, 3);
        gauss_filter(S, bkgr, roi, 1, float(size / 10));
    }
    if (median_fast_sizes_for(z.window).k < 1) {
        // Windows below 11: the background is the whole-image median, blind
        // to the masks, and the signal's smoothing does nothing.
        algo::detail::median_whole_into(S, G, nullptr, z.window);
    } else {
        algo::detail::copy_store(G, S);
        // The large-window filters rewrite the masks they get, and keep quiet
        // about a refused reduction: nothing is shown here.
        bool_store b, o;
        b = bkgr;
        o = roi;
        algo::detail::reduced_course(G, b, o, 1, z.window, {false, true}, false);
        b = bkgr;
        o = roi;
        algo::detail::reduced_course(S, b, o, 1, z.window, {false, false}, false);
    }

    // The contrast takes the background's store.
    float_store &C = G;
    const bool by_contrast = polarity == 1 || polarity == -1;
    if (!by_contrast)
        algo::detail::copy_store(C, data);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 2,
        [&](int, int y) {
            const bool *o = roi.row(y);
            float *c = C.row(y);
            if (by_contrast) {
                const float *s = S.row(y);
                for (int x = 0; x < nx; ++x)
                    c[x] = polarity == 1 ? s[x] - c[x] : c[x] - s[x];
            }
            for (int x = 0; x < nx; ++x)
                if (c[x] < 0 || !o[x])
                    c[x] = 0;
        },
        [](int) {});
    zero_border_band(C, z.w);
    gauss_filter(C, bkgr, roi, 1, float(size / 6));

    const float m = algo::detail::ordered_sum_skipping_zeros(C) / float(std::int64_t(nx) * ny);
    algo::detail::for_rows(
        ny, std::int64_t(nx),
        [&](int, int y) {
            float *c = C.row(y);
            for (int x = 0; x < nx; ++x) {
                const float v = c[x] - m;
                c[x] = v < 0 ? 0.0f : v;
            }
        },
        [](int) {});

    float_store &D = S; // the signal is no longer needed
    algo::detail::auto_mark_detection(C, bkgr, roi, z.r1, z.r2, D);
    zero_border_band(D, z.w);
    algo::detail::auto_mark_opening(D, z.h, C); // C is no longer needed either
    C = float_store();
    gauss_filter(D, bkgr, roi, 1, float(size * 0.5));

    float dmin, dmax;
    algo::detail::auto_mark_range(D, dmin, dmax);
    const float T = (dmax - dmin) * threshold + dmin;

    std::vector<algo::detail::picked_cell> picks;
    algo::detail::auto_mark_extraction(D, T, z.r, 500, picks);
    for (const algo::detail::picked_cell &p : picks) {
        markers.x_present = markers.y_present = true;
        markers.add(marker(p.x, p.y, 0, 0, true, 0));
    }
    if (!picks.empty())
        revise_markers(data, bkgr, roi, markers, polarity, size);
}
