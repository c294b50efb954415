#include "algorithms/markers/automark_driver.h"

#include "algorithms/core/entropy_thresholds.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/morphology/mask_morphology.h"
#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/ring_probes.h"
#include "api/wide_loops.h"
#include "best_pixel_queue.h"
#include "count_check.h"
#include "algorithms/core/row_workers.h"
#include "search_bar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace algo::detail {

namespace {

// The centroid of the detections in the window that the first empty ring
// around the winner bounds; the window is cleared.
void found_window(int_store &det, int bx, int by, int J, int s, std::vector<spot_centre> &found) {
    int R = 0;
    empty_ring_radius(det, bx, by, J, s, R);
    spot_centre c{};
    if (take_window(det, bx, by, std::min(R, J + 1) - 1, c))
        found.push_back(c);
}

} // namespace

bool take_window(int_store &det, int bx, int by, int h, spot_centre &c) {
    const int nx = det.size[0], ny = det.size[1];
    float sw = 0, swx = 0, swy = 0;
    for (int y = std::max(by - h, 0); y <= std::min(by + h, ny - 1); ++y) {
        int *d = det.row(y);
        for (int x = std::max(bx - h, 0); x <= std::min(bx + h, nx - 1); ++x) {
            const float w = float(d[x]);
            sw += w;
            swx += w * float(x);
            swy += w * float(y);
            d[x] = 0;
        }
    }
    if (sw == 0)
        return false;
    c = {swx / sw, swy / sw};
    return true;
}

namespace {

// Per-worker rows of the ring sums.
struct ring_scratch {
    std::vector<std::uint32_t> columns, prefix;
    std::vector<std::int32_t> sum;      // when the sums fit 32 bits
    std::vector<std::int64_t> wide_sum; // otherwise
    int columns_row = -1, columns_r = 0;
};

// Rows of a band go to one thread, in order.
constexpr int row_band = 32;

// body(scratch, y0, y1) over bands of rows, the bands shared among threads;
// cost is about the operations per pixel.
template <class Body> void for_row_bands(int nx, int ny, std::int64_t cost, Body body) {
    constexpr int band = row_band;
    const int bands = (ny + band - 1) / band;
    std::vector<ring_scratch> scratch(std::size_t(std::max(row_workers(), 1)));
    for_rows(
        bands, cost * nx * band,
        [&](int w, int b) {
            ring_scratch &s = scratch[std::size_t(w)];
            s.columns_row = -1;
            body(s, b * band, std::min(ny, (b + 1) * band));
        },
        [](int) {});
}

// Whether every ring sum of half-size r, and the sum plus or minus 8r, fits
// 32 bits when no value exceeds `largest` in magnitude.
bool sums_fit(int r, std::int64_t largest) {
    return 8 * std::int64_t(r) * (largest + 1) < (std::int64_t(1) << 31);
}

// The sum of the ring of half-size r around (x, y) over the pixels inside the
// store.
std::int64_t clipped_ring_sum(const int_store &in, int x, int y, int r) {
    const int nx = in.size[0], ny = in.size[1];
    const std::int64_t xl = std::int64_t(x) - r, xr = std::int64_t(x) + r;
    const std::int64_t yt = std::int64_t(y) - r, yb = std::int64_t(y) + r;
    const int x0 = int(std::max<std::int64_t>(xl, 0)), x1 = int(std::min<std::int64_t>(xr, nx - 1));
    std::int64_t sum = 0;
    for (const std::int64_t yy : {yt, yb})
        if (yy >= 0 && yy < ny) {
            const int *v = in.row(int(yy));
            for (int xx = x0; xx <= x1; ++xx)
                sum += v[xx];
        }
    const int y0 = int(std::max<std::int64_t>(yt + 1, 0)),
              y1 = int(std::min<std::int64_t>(yb - 1, ny - 1));
    for (const std::int64_t xx : {xl, xr})
        if (xx >= 0 && xx < nx)
            for (int yy = y0; yy <= y1; ++yy)
                sum += in(int(xx), yy);
    return sum;
}

// The fast sums run modulo 2^32: exact whenever the true sum fits 32 bits.
QOR_WIDE_LOOPS void slide_columns(std::uint32_t *__restrict col, const int *__restrict add,
                                  const int *__restrict sub, int nx) {
    for (int x = 0; x < nx; ++x)
        col[x] += std::uint32_t(add[x]) - std::uint32_t(sub[x]);
}

QOR_WIDE_LOOPS void add_row(std::uint32_t *__restrict col, const int *__restrict v, int nx) {
    for (int x = 0; x < nx; ++x)
        col[x] += std::uint32_t(v[x]);
}

// Rings of the pixels r .. nx - r - 1: their top and bottom rows from the
// prefix sums of the two rows, their sides from the column sums.
QOR_WIDE_LOOPS void inner_ring_sums(std::int32_t *__restrict sum,
                                    const std::uint32_t *__restrict pre,
                                    const std::uint32_t *__restrict col, int r, int nx) {
    for (int x = r; x < nx - r; ++x)
        sum[x] = std::int32_t(pre[x + r + 1] - pre[x - r] + col[x - r] + col[x + r]);
}

// The ring sums of half-size r (r >= 1) around the pixels (x, y) of row y
// over the pixels inside the store, for every x where skip[x] is clear
// (elsewhere 0): in s.sum when `fit` (every sum fits 32 bits), else in
// s.wide_sum. Rows of a band are taken in order: the column sums over rows
// y - r + 1 .. y + r - 1 slide from one row to the next.
void ring_sums_row(const int_store &in, const bool *skip, int y, int r, bool fit, ring_scratch &s) {
    const int nx = in.size[0], ny = in.size[1];
    if (!fit) {
        s.wide_sum.resize(std::size_t(nx));
        for (int x = 0; x < nx; ++x)
            s.wide_sum[std::size_t(x)] = skip[x] ? 0 : clipped_ring_sum(in, x, y, r);
        return;
    }
    s.sum.resize(std::size_t(nx));
    std::int32_t *sum = s.sum.data();
    const bool inner_rows = y - r >= 0 && y + r < ny && 2 * r < nx;
    if (!inner_rows) {
        s.columns_row = -1;
        for (int x = 0; x < nx; ++x)
            sum[x] = skip[x] ? 0 : std::int32_t(clipped_ring_sum(in, x, y, r));
        return;
    }
    s.columns.resize(std::size_t(nx));
    s.prefix.resize(std::size_t(nx) + 1);
    std::uint32_t *col = s.columns.data(), *pre = s.prefix.data();
    if (s.columns_row == y - 1 && s.columns_r == r)
        slide_columns(col, in.row(y + r - 1), in.row(y - r), nx);
    else {
        std::fill(col, col + nx, 0u);
        for (int j = y - r + 1; j <= y + r - 1; ++j)
            add_row(col, in.row(j), nx);
    }
    s.columns_row = y;
    s.columns_r = r;
    const int *top = in.row(y - r), *bottom = in.row(y + r);
    pre[0] = 0;
    for (int x = 0; x < nx; ++x)
        pre[x + 1] = pre[x] + std::uint32_t(top[x]) + std::uint32_t(bottom[x]);
    inner_ring_sums(sum, pre, col, r, nx);
    for (const int x0 : {0, nx - r})
        for (int x = x0; x < x0 + r; ++x)
            sum[x] = skip[x] ? 0 : std::int32_t(clipped_ring_sum(in, x, y, r));
}

// o = 0 in the mask, else max(v - trunc(sum / count), 0). The quotient from
// the reciprocal is off by at most one; the remainder, which fits 32 bits
// (see sums_fit), mends it.
QOR_WIDE_LOOPS void ring_mean_row(const int *__restrict v, const bool *__restrict m,
                                  const std::int32_t *__restrict sum, int *__restrict o, int nx,
                                  int count) {
    const double inv = 1.0 / count;
    for (int x = 0; x < nx; ++x) {
        const int s = sum[x];
        int q = int(double(s) * inv);
        const int rem = s - q * count;
        q += s >= 0 ? int(rem >= count) - int(rem < 0) : int(rem > 0) - int(rem <= -count);
        // Branch-free, so that the loop runs in vector lanes.
        const int d = std::max(v[x] - q, 0);
        o[x] = d & (int(m[x]) - 1);
    }
}

// Every pixel outside the mask becomes max(v - m, 0), m the truncated mean of
// its ring of half-size r >= 1, from `in` into `out`; no value of `in`
// exceeds `largest` in magnitude.
void ring_mean_pass(const int_store &in, int_store &out, const bool_store &mask, int r,
                    std::int64_t largest) {
    const int nx = in.size[0], ny = in.size[1];
    const bool fit = sums_fit(r, largest);
    const std::int64_t count = 8 * std::int64_t(r);
    for_row_bands(
        nx, ny, 3 + 2 * std::int64_t(std::min(r, 64)), [&](ring_scratch &s, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const bool *m = mask.row(y);
                const int *v = in.row(y);
                int *o = out.row(y);
                ring_sums_row(in, m, y, r, fit, s);
                if (fit) {
                    ring_mean_row(v, m, s.sum.data(), o, nx, int(count));
                    continue;
                }
                for (int x = 0; x < nx; ++x) {
                    const std::int64_t d = std::int64_t(v[x]) - s.wide_sum[std::size_t(x)] / count;
                    o[x] = m[x] ? 0 : d > 0 ? int(d) : 0;
                }
            }
        });
}

} // namespace

double search_threshold(const float_store &eight, int threshold_mode, float entropy_factor,
                        float relative_level, int max_markers,
                        const std::function<void()> &before_warning) {
    if (max_markers < 1000)
        return 0;
    const double level = std::clamp(double(relative_level), 0.01, 0.95);
    if (threshold_mode != 0)
        return level * 255;
    float t1 = 0, t2 = 0;
    entropy_thresholds(eight, t1, t2);
    const double product = double(t1 * entropy_factor);
    if (std::trunc(product + 0.5) >= 4)
        return product;
    before_warning();
    algo::report("Method of automatic marking is changed. It may cause loss of information");
    return level * 255;
}

void dilate_mask(bool_store &mask, int n) {
    // The 3 x 3 square growth, with the outside of the store taking no part.
    mask_dilate(mask, true, 8, n, 3);
}

void subtract_ring_mean(int_store &values, const bool_store &mask, int r) {
    const int nx = values.size[0], ny = values.size[1];
    if (nx <= 0 || ny <= 0 || !masked_ops::same_sizes(values, mask))
        return;
    if (r <= 0) {
        for (int y = 0; y < ny; ++y) {
            int *v = values.row(y);
            const bool *m = mask.row(y);
            for (int x = 0; x < nx; ++x)
                v[x] = m[x] ? 0 : std::max(v[x], 0);
        }
        return;
    }
    std::int64_t largest = 0;
    for (std::uint64_t i = 0; i < values.count; ++i)
        largest = std::max(largest, std::abs(std::int64_t(values.data[i])));
    int_store in;
    in = values;
    ring_mean_pass(in, values, mask, r, largest);
}

void detect_spots(int_store &det, const bool_store &excluded, int J, int s, int max_markers,
                  std::vector<spot_centre> &found, const std::function<void()> &step) {
    const int nx = det.size[0], ny = det.size[1];
    best_pixel_queue<int> queue;
    for (int y = 0; y < ny; ++y) {
        const int *d = det.row(y);
        const bool *e = excluded.row(y);
        for (int x = 0; x < nx; ++x)
            if (!e[x] && d[x] > 0)
                queue.push(d[x], std::int64_t(y) * nx + x);
    }
    queue.build();
    // Values only ever drop to 0: a cleared pixel's entry is stale.
    const auto live = [&](int, std::int64_t at) { return det.row(int(at / nx))[at % nx] != 0; };
    for (int n = 0; n < max_markers; ++n) {
        step();
        int value = 0;
        std::int64_t at = 0;
        if (!queue.next(value, at, live))
            break;
        found_window(det, int(at % nx), int(at / nx), J, s, found);
    }
}

void detect_spots_plain(int_store &det, const bool_store &excluded, int J, int s, int max_markers,
                        std::vector<spot_centre> &found) {
    const int nx = det.size[0], ny = det.size[1];
    for (int n = 0; n < max_markers; ++n) {
        int best = 0, bx = 0, by = 0;
        for (int y = 0; y < ny; ++y) {
            const int *d = det.row(y);
            const bool *e = excluded.row(y);
            for (int x = 0; x < nx; ++x)
                if (!e[x] && d[x] > best) {
                    best = d[x];
                    bx = x;
                    by = y;
                }
        }
        if (best == 0)
            break;
        found_window(det, bx, by, J, s, found);
    }
}

} // namespace algo::detail

namespace {

constexpr int full_scale = 1000000;

struct search_stores {
    bool_store excluded, seed;
    int_store a, b;
    void fit(int nx, int ny) {
        if (a.size[0] == nx && a.size[1] == ny)
            return;
        excluded.init({nx, ny});
        seed.init({nx, ny});
        a.init({nx, ny});
        b.init({nx, ny});
    }
};

// The data of a rectangle smoothed inside the discs, from copies of the
// rectangle's data and masks.
struct smooth_crop {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    float_store smooth;
    bool_store bkgr, disks;

    void crop(const float_store &data, const bool_store &b, const bool_store &d, int cx0, int cy0,
              int cw, int ch, float diameter) {
        x0 = cx0;
        y0 = cy0;
        w = cw;
        h = ch;
        if (smooth.size[0] != w || smooth.size[1] != h) {
            smooth.init({w, h});
            bkgr.init({w, h});
            disks.init({w, h});
        }
        for (int y = 0; y < h; ++y) {
            std::copy_n(data.row(y0 + y) + x0, w, smooth.row(y));
            std::copy_n(b.row(y0 + y) + x0, w, bkgr.row(y));
            std::copy_n(d.row(y0 + y) + x0, w, disks.row(y));
        }
        gauss_filter(smooth, bkgr, disks, 1, diameter);
    }
};

// Selects rather than branches, so that rows of it run in vector lanes.
inline int to_full_scale(double v, double lo, double factor) {
    double s = std::trunc((v - lo) * factor);
    s = s > 0 ? s : 0.0; // also NaN
    return int(s < full_scale ? s : double(full_scale));
}

// The data on the full scale, excluded pixels 0, complemented for dark spots.
QOR_WIDE_LOOPS void full_scale_row(const float *__restrict d, const bool *__restrict e,
                                   int *__restrict c, int nx, double lo, double factor, bool dark) {
    for (int x = 0; x < nx; ++x) {
        const int v = to_full_scale(d[x], lo, factor) & (int(e[x]) - 1);
        c[x] = dark ? full_scale - v : v;
    }
}

// Pixels not excluded back on the full scale from cmin, then less the
// threshold, within 0 .. full_scale.
QOR_WIDE_LOOPS void threshold_row(const bool *__restrict e, int *__restrict c, int nx, int cmin,
                                  double cfactor, double T) {
    for (int x = 0; x < nx; ++x) {
        const int v = e[x] ? c[x] : to_full_scale(c[x], cmin, cfactor);
        c[x] = int(std::clamp(double(v) - T, 0.0, double(full_scale)));
    }
}

// A response outside the seed with another on its ring goes; the rest is
// rescaled by `factor` when `rescale` (0 stays 0). lo and hi take in the
// results. The masks are read as bytes and the tests are selects, so that the
// loop runs in vector lanes.
QOR_WIDE_LOOPS void isolation_row(const int *__restrict c, const bool *__restrict seed,
                                  const std::int32_t *__restrict ring, int *__restrict o, int nx,
                                  bool rescale, double factor, int &lo, int &hi) {
    const auto *sd = reinterpret_cast<const unsigned char *>(seed);
    int l = lo, h = hi;
    for (int x = 0; x < nx; ++x) {
        const int keep = sd[x] | (ring[x] == 0);
        const int v = keep ? c[x] : 0;
        const int g = rescale ? to_full_scale(v, 0, factor) : v;
        o[x] = g;
        l = std::min(l, g);
        h = std::max(h, g);
    }
    lo = l;
    hi = h;
}

// A response outside the seed with nothing on its ring of half-size 1 goes.
QOR_WIDE_LOOPS void lone_pixel_row(const int *__restrict c, const bool *__restrict seed,
                                   const std::int32_t *__restrict ring, int *__restrict o, int nx) {
    const auto *sd = reinterpret_cast<const unsigned char *>(seed);
    for (int x = 0; x < nx; ++x) {
        const int keep = sd[x] | (ring[x] != 0);
        o[x] = keep ? c[x] : 0;
    }
}

} // namespace

void automark_driver(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                     qor::markersArray &markers, float bmr, int threshold_mode,
                     float entropy_factor, float relative_level, int pos_neg, int high_speed,
                     int max_markers) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::detail::search_bar bar;
    markers.clear();
    const int nx = data.size[0], ny = data.size[1];
    const double jf = std::floor(double(bmr) + 0.5);
    if (nx <= 0 || ny <= 0 || !(jf >= 1))
        return;
    const int J = int(std::min(jf, 1.0e6));
    using algo::detail::dilate_mask;

    // Each thread keeps its working stores for the next search of the same
    // size: fresh image-sized stores cost more in page faults than the
    // passes that fill them. Every pass writes every pixel it later reads.
    thread_local search_stores kept;
    kept.fit(nx, ny);
    bool_store &excluded = kept.excluded, &seed = kept.seed;
    constexpr int band = algo::detail::row_band;
    const std::size_t bands = std::size_t((ny + band - 1) / band);
    std::vector<double> band_lo(bands, 1e30), band_hi(bands, -1e30);
    algo::detail::for_row_bands(nx, ny, 4, [&](algo::detail::ring_scratch &, int y0, int y1) {
        double l = 1e30, h = -1e30;
        for (int y = y0; y < y1; ++y) {
            const bool *b = bkgr.row(y), *r = roi.row(y);
            const float *d = data.row(y);
            bool *e = excluded.row(y), *s = seed.row(y);
            const bool edge = y == 0 || y == ny - 1;
            for (int x = 0; x < nx; ++x) {
                e[x] = b[x] || !r[x];
                s[x] = e[x] || edge;
            }
            s[0] = s[nx - 1] = true;
            for (int x = 0; x < nx; ++x)
                if (!e[x]) {
                    l = std::min(l, double(d[x]));
                    h = std::max(h, double(d[x]));
                }
        }
        band_lo[std::size_t(y0 / band)] = l;
        band_hi[std::size_t(y0 / band)] = h;
    });
    const double lo = *std::min_element(band_lo.begin(), band_lo.end());
    const double hi = *std::max_element(band_hi.begin(), band_hi.end());
    // The border seeds every growth, so after max(nx, ny) steps the mask is full.
    dilate_mask(seed, std::min(J + 1, std::max(nx, ny)));
    using algo::detail::for_row_bands;
    using algo::detail::ring_scratch;
    using algo::detail::ring_sums_row;
    // Two working stores, each pass reading one and writing the other.
    int_store *cand = &kept.a, *other = &kept.b;
    const double factor = hi > lo ? 1000001.0 / (hi - lo) : 0.0;
    for_row_bands(nx, ny, 4, [&](ring_scratch &, int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            full_scale_row(data.row(y), excluded.row(y), cand->row(y), nx, lo, factor,
                           pos_neg == -1);
        }
    });

    for (int k = J; k >= 1; --k) {
        bar.advance(400.0 / J);
        algo::detail::ring_mean_pass(*cand, *other, seed, k, full_scale);
        std::swap(cand, other);
    }

    std::vector<int> band_min(bands), band_max(bands);
    for_row_bands(nx, ny, 1, [&](ring_scratch &, int y0, int y1) {
        int m = 0;
        for (int y = y0; y < y1; ++y) {
            const int *c = cand->row(y);
            for (int x = 0; x < nx; ++x)
                m = std::max(m, c[x]);
        }
        band_max[std::size_t(y0 / band)] = m;
    });
    const int F = *std::max_element(band_max.begin(), band_max.end());
    const double ffactor = F > 0 ? 1000001.0 / F : 0.0;
    bar.advance(50);

    // Isolation: a response within J pixels removes the candidate. Rescaling
    // to full scale keeps a response nonzero, so the test may read the values
    // before it.
    const bool fit = algo::detail::sums_fit(J, full_scale);
    for_row_bands(nx, ny, 6, [&](ring_scratch &rs, int y0, int y1) {
        int cmin = full_scale, cmax = 0;
        for (int y = y0; y < y1; ++y) {
            const bool *sd = seed.row(y);
            const int *c = cand->row(y);
            int *o = other->row(y);
            ring_sums_row(*cand, sd, y, J, fit, rs);
            if (!fit) { // only whether a ring holds a response counts
                rs.sum.resize(std::size_t(nx));
                for (int x = 0; x < nx; ++x)
                    rs.sum[std::size_t(x)] = rs.wide_sum[std::size_t(x)] != 0;
            }
            isolation_row(c, sd, rs.sum.data(), o, nx, F > 0, ffactor, cmin, cmax);
        }
        band_min[std::size_t(y0 / band)] = cmin;
        band_max[std::size_t(y0 / band)] = cmax;
    });
    std::swap(cand, other);
    const int cmin = *std::min_element(band_min.begin(), band_min.end());
    const int cmax = *std::max_element(band_max.begin(), band_max.end());

    // The 8-bit image only feeds the entropy threshold.
    const bool entropy = max_markers >= 1000 && threshold_mode == 0;
    float_store eight(entropy ? nx : 0, entropy ? ny : 0);
    const double cfactor = cmax > cmin ? 1000001.0 / (cmax - cmin) : 0.0;
    const double efactor = cmax > cmin ? 255.999 / (cmax - cmin) : 0.0;
    if (entropy)
        for_row_bands(nx, ny, 4, [&](ring_scratch &, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const bool *e = excluded.row(y);
                const int *c = cand->row(y);
                float *g = eight.row(y);
                for (int x = 0; x < nx; ++x)
                    g[x] = e[x]
                               ? 0.0f
                               : float(std::clamp(std::floor((c[x] - cmin) * efactor), 0.0, 255.0));
            }
        });

    const double t =
        algo::detail::search_threshold(eight, threshold_mode, entropy_factor, relative_level,
                                       max_markers, [&bar] { bar.close(); });
    const double T = std::floor(t / 255 * 1000000);
    for_row_bands(nx, ny, 4, [&](ring_scratch &, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            threshold_row(excluded.row(y), cand->row(y), nx, cmin, cfactor, T);
    });
    bar.advance(50);

    if (J > 3) {
        // Single-pixel responses go.
        for_row_bands(nx, ny, 6, [&](ring_scratch &rs, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const bool *sd = seed.row(y);
                const int *c = cand->row(y);
                int *o = other->row(y);
                ring_sums_row(*cand, sd, y, 1, true, rs);
                lone_pixel_row(c, sd, rs.sum.data(), o, nx);
            }
        });
        std::swap(cand, other);
    }
    int_store &det = *cand;

    int s = 1;
    if (high_speed == 1)
        s = J;
    else if (high_speed != 0) {
        bar.close();
        algo::report("HIGH_SPEED is UnDefined.");
        return;
    }

    std::vector<algo::detail::spot_centre> found;
    algo::detail::detect_spots(det, excluded, J, s, max_markers, found, [&bar] { bar.advance(5); });
    for (const algo::detail::spot_centre &c : found) {
        markers.x_present = markers.y_present = true;
        markers.add(marker(c.x, c.y, 0, 0, true, 0));
    }

    // Refinement against the image smoothed inside discs around the markers.
    // The seed mask is done with: its store takes the discs.
    bool_store &disks = seed;
    disks.fill(false);
    const float b2 = bmr * bmr;
    for (const marker &m : markers.markers) {
        const int cx = int(std::floor(m.x + 0.5)), cy = int(std::floor(m.y + 0.5));
        for (int dy = -2 * J; dy <= 2 * J - 1; ++dy)
            for (int dx = -2 * J; dx <= 2 * J - 1; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x >= 0 && y >= 0 && x < nx && y < ny && !excluded(x, y) &&
                    float(dx * dx + dy * dy) <= b2)
                    disks(x, y) = true;
            }
    }
    // A pixel's smoothed value depends on the data and masks within the
    // kernel's half-width only, so each marker's window is smoothed in a crop
    // that wide around it; the whole image is smoothed when a crop would get
    // another kernel.
    const float diameter = 4 * bmr;
    const int hw = algo::detail::gauss_half_width(diameter, std::max(nx, ny));
    const int least_reach = int(std::max(std::min<std::int64_t>(std::int64_t(J) + hw + 1, nx),
                                         std::min<std::int64_t>(std::int64_t(J) + hw + 1, ny)));
    smooth_crop whole;
    if (algo::detail::gauss_half_width(diameter, least_reach) != hw)
        whole.crop(data, bkgr, disks, 0, 0, nx, ny, diameter);
    // Markers are refined apart, each from its own crops.
    const std::size_t workers = std::size_t(algo::detail::row_workers());
    std::vector<std::array<smooth_crop, 2>> crops(workers);
    algo::detail::for_rows(
        int(markers.markers.size()),
        // a crop's pixels times the taps of its two passes
        (2 * (std::int64_t(J) + hw) + 1) * (2 * (std::int64_t(J) + hw) + 1) * (4 * hw + 2),
        [&](int worker, int i) {
            marker &m = markers.markers[std::size_t(i)];
            const smooth_crop *g = whole.w > 0 ? &whole : nullptr;
            int gx = 0, gy = 0;
            for (int pass = 0; pass < 2; ++pass) {
                const int cx = int(std::floor(m.x + 0.5)), cy = int(std::floor(m.y + 0.5));
                if (whole.w == 0 && (!g || cx != gx || cy != gy)) {
                    smooth_crop &c = crops[std::size_t(worker)][std::size_t(pass)];
                    const std::int64_t reach = std::int64_t(J) + hw;
                    const int x0 = int(std::max<std::int64_t>(cx - reach, 0));
                    const int y0 = int(std::max<std::int64_t>(cy - reach, 0));
                    c.crop(data, bkgr, disks, x0, y0,
                           int(std::min<std::int64_t>(cx + reach, nx - 1)) - x0 + 1,
                           int(std::min<std::int64_t>(cy + reach, ny - 1)) - y0 + 1, diameter);
                    g = &c;
                    gx = cx;
                    gy = cy;
                }
                float sw = 0, swx = 0, swy = 0;
                for (int y = std::max(cy - J, 0); y <= std::min(cy + J, ny - 1); ++y) {
                    const float *d = data.row(y), *sm = g->smooth.row(y - g->y0);
                    for (int x = std::max(cx - J, 0); x <= std::min(cx + J, nx - 1); ++x) {
                        const float a = d[x] - sm[x - g->x0];
                        const float w = a * a * a * a;
                        sw += w;
                        swx += w * float(x);
                        swy += w * float(y);
                    }
                }
                if (sw != 0) {
                    m.x = swx / sw;
                    m.y = swy / sw;
                }
            }
        },
        [](int) {});
}
