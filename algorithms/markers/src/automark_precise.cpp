/*
 * Finds bright or dark spots about one radius in size in a masked image and appends a marker at
 * the weighted centre of each. The image is scaled to integers, smoothed and stripped of its
 * background into G, and a copy of G is sharpened by ring steps of falling size. Where the
 * sharpened copy passes a threshold, the heights from G become candidates in H. Markers already in
 * the list clear their surroundings in H first, then a queue hands out the remaining candidates to
 * be tested against their ring. The functions ending in _plain compute by direct summing or
 * searching what their counterparts get from running sums, separable passes or block prefixes.
 */
#include "algorithms/markers/automark_precise.h"

#include "algorithms/core/marker_cell.h"
#include "algorithms/core/quiet_mode.h"
#include "best_pixel_queue.h"
#include "count_check.h"
#include "search_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Full scale of the integer images. The product of two such values, 32767 x 32767 = 1073676289,
// still fits a 32-bit int.
constexpr int top = 32767;

bool is_processed(const bool_store &bkgr, const bool_store &roi, int x, int y) {
    return algo::processed(bkgr(x, y), roi(x, y));
}

// v := v x 32767 / largest on the processed pixels; false (nothing changed)
// when the smallest and largest processed values are equal or none exists.
bool normalise(int_store &s, const bool_store &bkgr, const bool_store &roi) {
    // With no processed pixel, lo stays above hi, so the one test below covers both the empty and
    // the constant image.
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    algo::for_processed(s, bkgr, roi, [&](int v, int, int) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    });
    if (lo >= hi)
        return false;
    // hi is the divisor and must not be 0; with values of 0 or more, lo < hi guarantees that. The
    // smallest value is not shifted to 0: 10 and 20 become 16383 and 32767.
    algo::for_processed(s, bkgr, roi, [&](int &v, int, int) {
        // 32-bit division wherever the product fits (values up to 32767 here).
        const std::int64_t p = std::int64_t(v) * top;
        v = p >= std::numeric_limits<int>::min() && p <= std::numeric_limits<int>::max()
                ? int(p) / hi
                : int(p / hi);
    });
    return true;
}

// Sliding pick over windows of width 2R + 1 centred on each element of v,
// clipped at both ends: van Herk's block prefixes and suffixes, so the cost
// does not grow with R. `identity` pads the ends; buf is scratch.
template <class Pick>
void sliding_pick(std::vector<int> &v, int R, int identity, Pick pick, std::vector<int> &buf) {
    const int n = int(v.size());
    // A half-width of n already covers the whole line from any element, so the cap changes no
    // result and bounds the scratch space.
    R = std::min(R, n);
    const int w = 2 * R + 1, L = n + 2 * R;
    buf.assign(std::size_t(L) * 2, identity);
    int *g = buf.data(), *h = buf.data() + L;
    for (int i = 0; i < n; ++i)
        g[i + R] = v[std::size_t(i)];
    for (int i = 0; i < L; ++i)
        h[i] = g[i];
    // g restarts at each multiple of w and accumulates forwards; h below accumulates backwards
    // from the end of each block.
    for (int i = 1; i < L; ++i)
        if (i % w != 0)
            g[i] = pick(g[i - 1], g[i]);
    for (int i = L - 2; i >= 0; --i)
        if ((i + 1) % w != 0)
            h[i] = pick(h[i + 1], h[i]);
    // In padded positions the window of element i is i .. i + w - 1, which touches at most two
    // blocks: h[i] covers the first part and g[i + w - 1] the rest. For R = 1, i = 1 the window 1
    // .. 3 is h[1] (1, 2) and g[3] (3). When i starts a block both cover the same elements, so
    // pick must tolerate repeats, as minimum and maximum do.
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = pick(h[i], g[i + w - 1]);
}

// The smallest (or largest, by pick) processed value of each window of
// half-size R: rows, then columns. identity is pick's neutral value and
// stands where a window holds no processed pixel.
template <class Pick>
void window_extreme(const int_store &in, const bool_store &bkgr, const bool_store &roi, int R,
                    int identity, Pick pick, int_store &out) {
    const int nx = in.size[0], ny = in.size[1];
    std::vector<int> line(std::size_t(nx), 0), buf;
    for (int y = 0; y < ny; ++y) {
        const int *v = in.row(y);
        const bool *b = bkgr.row(y), *r = roi.row(y);
        for (int x = 0; x < nx; ++x)
            line[std::size_t(x)] = algo::processed(b[x], r[x]) ? v[x] : identity;
        sliding_pick(line, R, identity, pick, buf);
        std::copy(line.begin(), line.end(), out.row(y));
    }
    // No mask is applied in this pass: the row result at an unprocessed pixel still carries
    // processed neighbours from its left and right, which the column windows need.
    std::vector<int> column(std::size_t(ny), 0);
    for (int x = 0; x < nx; ++x) {
        for (int y = 0; y < ny; ++y)
            column[std::size_t(y)] = out(x, y);
        sliding_pick(column, R, identity, pick, buf);
        for (int y = 0; y < ny; ++y)
            out(x, y) = column[std::size_t(y)];
    }
}

// The same, window by window.
template <class Pick>
void window_extreme_plain(const int_store &in, const bool_store &bkgr, const bool_store &roi, int R,
                          int identity, Pick pick, int_store &out) {
    // Neighbours are read from in after earlier pixels of out are written, so the two must be
    // different stores, unlike in window_extreme.
    const int nx = in.size[0], ny = in.size[1];
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            int e = identity;
            for (int j = std::max(y - R, 0); j <= std::min(y + R, ny - 1); ++j)
                for (int i = std::max(x - R, 0); i <= std::min(x + R, nx - 1); ++i)
                    if (is_processed(bkgr, roi, i, j))
                        e = pick(e, in(i, j));
            out(x, y) = e;
        }
}

// The ring pairs of half-size s around (c, r) whose two pixels pass `take`:
// for d = -s .. s the upper then the lower pixel, then for d = -s + 1 .. s - 1
// the left then the right one.
template <class Take, class F> void for_ring_pairs(int c, int r, int s, Take take, F f) {
    // The corners belong to this loop, so the second one is shorter and no pixel is visited twice:
    // for s = 1 that is 6 + 2 = 8 pixels. A pair is dropped as a whole, which keeps opposite sides
    // equally represented. The visiting order decides ties where a caller keeps the first largest
    // pixel.
    for (int d = -s; d <= s; ++d)
        if (take(c + d, r - s) && take(c + d, r + s)) {
            f(c + d, r - s);
            f(c + d, r + s);
        }
    for (int d = -s + 1; d <= s - 1; ++d)
        if (take(c - s, r + d) && take(c + s, r + d)) {
            f(c - s, r + d);
            f(c + s, r + d);
        }
}

// std::min and std::max are overloaded templates and cannot be passed by bare name as pick, hence
// these two wrappers.
int min_of(int a, int b) {
    return std::min(a, b);
}
int max_of(int a, int b) {
    return std::max(a, b);
}

// Height of v above the ring mean, rounded, with negative results cut to 0. For v = 10, sum = 34,
// count = 8 the mean is 4.25 and the result int(6.25) = 6. An empty ring gives 0, so a pixel
// without any comparison drops out.
int ring_result(int v, std::int64_t sum, std::int64_t count) {
    if (count == 0)
        return 0;
    const float m = float(sum) / float(count);
    return std::max(0, int(float(v) - m + 0.5f));
}

} // namespace

namespace algo::detail {

// A higher sensitivity lowers the threshold: 4 gives 8192. At 1 it is 32767, which no normalised
// value exceeds. The sensitivity must be positive and finite, which automark_precise checks first.
int precise_spot_threshold(float marker_sensitivity) {
    return int(32767.0f / marker_sensitivity + 0.5f);
}

// The tolerance grows with the candidate's height e: e = 1000 with sensitivities 1.5 (ridge) and 3
// (marker) allows 500.
int precise_ridge_tolerance(int e, float ridge_sensitivity, float marker_sensitivity) {
    return int(float(e) * ridge_sensitivity / marker_sensitivity + 0.5f);
}

// Weighted mean over the processed pixels of the window. Dividing by the weights actually used
// keeps pixels near the border or the mask from being pulled towards 0. R must be at least 1,
// since offsets are divided by it.
void precise_smooth_plain(const int_store &q, const bool_store &bkgr, const bool_store &roi, int R,
                          int_store &out) {
    const int nx = q.size[0], ny = q.size[1];
    out.fill(0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!is_processed(bkgr, roi, x, y))
                continue;
            double sk = 0, skq = 0;
            for (int j = std::max(y - R, 0); j <= std::min(y + R, ny - 1); ++j)
                for (int i = std::max(x - R, 0); i <= std::min(x + R, nx - 1); ++i)
                    if (is_processed(bkgr, roi, i, j)) {
                        const double u = double(i - x) / R, v = double(j - y) / R;
                        // The weight falls from 1 at the centre to exp(-2), about 0.14, at the
                        // middle of a window side and exp(-4), about 0.02, at a corner.
                        const double k = std::exp(-2 * u * u) * std::exp(-2 * v * v);
                        sk += k;
                        skq += k * q(i, j);
                    }
            out(x, y) = sk > 0 ? int(skq / sk + 0.5) : 0;
        }
}

// The weight is a product of an x and a y factor, so summing along rows and then down columns
// replaces the full window sum. Numerator and weight sum go through both passes separately and are
// divided only at the end, because the mask makes the weight sum differ from pixel to pixel.
void precise_smooth(const int_store &q, const bool_store &bkgr, const bool_store &roi, int R,
                    int_store &out) {
    const int nx = q.size[0], ny = q.size[1];
    // Offsets beyond the image meet no pixel, so the table stops there; the weights themselves
    // still use the full R.
    const int reach = std::min(R, std::max(nx, ny));
    std::vector<double> k(std::size_t(2 * reach + 1));
    for (int d = -reach; d <= reach; ++d) {
        const double u = double(d) / R;
        k[std::size_t(d + reach)] = std::exp(-2 * u * u);
    }
    // Weighted sums of q and of the weights along each row, kept for the
    // 2 reach + 1 rows a column sum needs (row j in slot j mod that).
    const int slots = std::min(2 * reach + 1, ny);
    std::vector<double> num(std::size_t(nx) * slots), den(std::size_t(nx) * slots);
    auto row_sums = [&](int y) {
        const int *v = q.row(y);
        const bool *b = bkgr.row(y), *r = roi.row(y);
        double *n = &num[std::size_t(y % slots) * nx], *w = &den[std::size_t(y % slots) * nx];
        // Sums are formed at unprocessed x as well, since processed pixels above and below in the
        // same column use them.
        for (int x = 0; x < nx; ++x) {
            double sn = 0, sw = 0;
            for (int i = std::max(x - reach, 0); i <= std::min(x + reach, nx - 1); ++i)
                if (algo::processed(b[i], r[i])) {
                    const double kk = k[std::size_t(i - x + reach)];
                    sw += kk;
                    sn += kk * v[i];
                }
            n[x] = sn;
            w[x] = sw;
        }
    };
    int done = 0; // rows summed so far
    std::vector<double> cn(std::size_t(nx), 0.0), cw(std::size_t(nx), 0.0);
    for (int y = 0; y < ny; ++y) {
        const int last = std::min(y + reach, ny - 1);
        // A new row may overwrite a slot only when its old row is no longer needed. With reach 2
        // and 5 slots, row 7 replaces row 2 in slot 2 at y = 5, whose window is rows 3 .. 7.
        for (; done <= last; ++done)
            row_sums(done);
        std::fill(cn.begin(), cn.end(), 0.0);
        std::fill(cw.begin(), cw.end(), 0.0);
        for (int j = std::max(y - reach, 0); j <= last; ++j) {
            const double kk = k[std::size_t(j - y + reach)];
            const double *n = &num[std::size_t(j % slots) * nx],
                         *w = &den[std::size_t(j % slots) * nx];
            for (int x = 0; x < nx; ++x) {
                cn[std::size_t(x)] += kk * n[x];
                cw[std::size_t(x)] += kk * w[x];
            }
        }
        const bool *b = bkgr.row(y), *r = roi.row(y);
        int *o = out.row(y);
        for (int x = 0; x < nx; ++x)
            o[x] = algo::processed(b[x], r[x]) && cw[std::size_t(x)] > 0
                       ? int(cn[std::size_t(x)] / cw[std::size_t(x)] + 0.5)
                       : 0;
    }
}

// Removes bright detail narrower than the window and keeps wider areas: with R = 1 the row 5 5 9 5
// 5 becomes all 5, while three neighbouring 9s survive.
void precise_opening(const int_store &g, const bool_store &bkgr, const bool_store &roi, int R,
                     int_store &out) {
    // Both passes read a line into a buffer first, so the second runs in place.
    window_extreme(g, bkgr, roi, R, std::numeric_limits<int>::max(), min_of, out);
    algo::for_processed(out, bkgr, roi, [](int &v, int, int) { v = std::max(v, 0); });
    window_extreme(out, bkgr, roi, R, std::numeric_limits<int>::min(), max_of, out);
}

void precise_opening_plain(const int_store &g, const bool_store &bkgr, const bool_store &roi, int R,
                           int_store &out) {
    int_store low(g.size[0], g.size[1]);
    window_extreme_plain(g, bkgr, roi, R, std::numeric_limits<int>::max(), min_of, low);
    algo::for_processed(low, bkgr, roi, [](int &v, int, int) { v = std::max(v, 0); });
    window_extreme_plain(low, bkgr, roi, R, std::numeric_limits<int>::min(), max_of, out);
}

void precise_ring_step_plain(const int_store &in, const bool_store &bkgr, const bool_store &roi,
                             int s, int_store &out) {
    const int nx = in.size[0], ny = in.size[1];
    out.fill(0);
    auto take = [&](int x, int y) { return is_processed(bkgr, roi, x, y); };
    // These limits keep the ring off the outermost pixels of the image: for s = 2 and nx = 9, x
    // runs over 3 .. 5 and the ring reaches columns 1 .. 7.
    for (int y = s + 1; y <= ny - s - 2; ++y)
        for (int x = s + 1; x <= nx - s - 2; ++x) {
            if (!take(x, y))
                continue;
            std::int64_t sum = 0, count = 0;
            for_ring_pairs(x, y, s, take, [&](int i, int j) {
                sum += in(i, j);
                ++count;
            });
            out(x, y) = ring_result(in(x, y), sum, count);
        }
}

// Gives the result of precise_ring_step_plain at a cost per pixel that does not grow with s. Later
// rows still read in above and below themselves, so out must be another store.
void precise_ring_step(const int_store &in, const bool_store &bkgr, const bool_store &roi, int s,
                       int_store &out) {
    const int nx = in.size[0], ny = in.size[1];
    if (s < 1 || s + 1 > nx - s - 2 || s + 1 > ny - s - 2) {
        out.fill(0);
        return;
    }
    // Rows and columns the ring does not fit around are 0; the others are
    // written below.
    for (int y = 0; y < ny; ++y) {
        int *o = out.row(y);
        if (y < s + 1 || y > ny - s - 2) {
            std::fill(o, o + nx, 0);
            continue;
        }
        std::fill(o, o + s + 1, 0);
        std::fill(o + nx - s - 1, o + nx, 0);
    }
    auto p = [&](int x, int y) { return is_processed(bkgr, roi, x, y); };
    // Upper/lower pairs: a running sum along the row over x - s .. x + s.
    // Left/right pairs: per column, a running sum over rows y - s + 1 .. y + s - 1.
    std::vector<std::int64_t> col_sum(std::size_t(nx), 0), col_count(std::size_t(nx), 0);
    // Adds (sign 1) or removes (sign -1) the left/right pairs of row j for every centre column.
    // Both directions apply the same test to the same integers, so a removed row cancels exactly
    // and no error builds up.
    auto side_row = [&](int j, int sign) {
        for (int x = s + 1; x <= nx - s - 2; ++x)
            if (p(x - s, j) && p(x + s, j)) {
                col_sum[std::size_t(x)] += sign * (std::int64_t(in(x - s, j)) + in(x + s, j));
                col_count[std::size_t(x)] += sign * 2;
            }
    };
    const int y0 = s + 1;
    // Loads all but the last side row of the first centre row; the main loop adds that one. For s
    // = 2, y0 = 3, rows 2 and 3 are loaded here and row 4 is added there. For s = 1 nothing is
    // loaded.
    for (int j = y0 - s + 1; j <= y0 + s - 2; ++j)
        side_row(j, 1);
    std::vector<std::int64_t> row_sum(std::size_t(nx) + 1), row_count(std::size_t(nx) + 1);
    for (int y = y0; y <= ny - s - 2; ++y) {
        side_row(y + s - 1, 1);
        row_sum[0] = row_count[0] = 0;
        for (int x = 0; x < nx; ++x) {
            // Columns 0 and nx - 1 lie outside the ring of every centre visited below, so leaving
            // them out does not change any difference of sums.
            const bool both = x >= 1 && x <= nx - 2 && p(x, y - s) && p(x, y + s);
            row_sum[std::size_t(x) + 1] =
                row_sum[std::size_t(x)] + (both ? std::int64_t(in(x, y - s)) + in(x, y + s) : 0);
            row_count[std::size_t(x) + 1] = row_count[std::size_t(x)] + (both ? 2 : 0);
        }
        int *o = out.row(y);
        for (int x = s + 1; x <= nx - s - 2; ++x) {
            if (!p(x, y)) {
                // Must be written explicitly, because out may still hold an earlier iterate.
                o[x] = 0;
                continue;
            }
            // Entry k of the running sums covers columns below k, so entry x + s + 1 minus entry x
            // - s leaves x - s .. x + s, corners included.
            const std::size_t a = std::size_t(x - s), b = std::size_t(x + s) + 1;
            const std::int64_t sum = row_sum[b] - row_sum[a] + col_sum[std::size_t(x)];
            const std::int64_t count = row_count[b] - row_count[a] + col_count[std::size_t(x)];
            o[x] = ring_result(in(x, y), sum, count);
        }
        // The top side row leaves only after row y is done; the next centre row then starts with
        // all but its last side row, as the first did.
        side_row(y - s + 1, -1);
    }
}

} // namespace algo::detail

// Polarity -1 looks for dark spots, other values for bright ones. Existing markers are kept, and
// their spots are not offered again. An image with no contrast, before or after any of the steps,
// ends the search without adding markers.
void automark_precise(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                      qor::markersArray &markers, float radius, float marker_sensitivity,
                      float ridge_sensitivity, int polarity) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::detail::search_bar bar;
    const int nx = data.size[0], ny = data.size[1];
    // The negated comparison also rejects a radius that is not a number.
    if (nx <= 0 || ny <= 0 || !(radius + 0.5f >= 1.0f) || !std::isfinite(radius))
        return;
    // A threshold from a zero, negative or non-finite sensitivity has no int.
    if (!(marker_sensitivity > 0) || !std::isfinite(marker_sensitivity))
        return;
    // Rounds to the nearest whole pixel (2.4 to 2, 2.5 to 3); the cap keeps the conversion to int
    // in range.
    const int R = int(std::min(radius + 0.5f, 1.0e8f));
    // Rings of half-size R fit nowhere: the first ring step leaves nothing.
    if (2 * std::int64_t(R) + 3 > std::min(nx, ny))
        return;
    auto advance = [&](double step) { bar.advance(step); };

    float vmin = std::numeric_limits<float>::max(), vmax = std::numeric_limits<float>::lowest();
    algo::for_processed(data, bkgr, roi, [&](float v, int, int) {
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
    });
    if (!(vmin < vmax))
        return;
    int_store Q(nx, ny);
    Q.fill(0);
    const float span = vmax - vmin;
    int qmax = 0;
    algo::for_processed(data, bkgr, roi, [&](float v, int x, int y) {
        // Maps vmin .. vmax to 0 .. 32767 with rounding: 3 in the range 2 .. 4 becomes 16384.
        Q(x, y) = int((v - vmin) * 32767.0f / span + 0.5f);
        qmax = std::max(qmax, Q(x, y));
    });
    // Mirroring about qmax turns dark spots into bright ones and keeps the values at 0 or more,
    // which the later steps rely on.
    if (polarity == -1)
        algo::for_processed(Q, bkgr, roi, [&](int &v, int, int) { v = qmax - v; });

    int_store G(nx, ny);
    algo::detail::precise_smooth(Q, bkgr, roi, R, G);
    advance(125);
    if (!normalise(G, bkgr, roi))
        return;

    // Opening: the window minimum (at least 0), then the window maximum of that.
    int_store open(nx, ny);
    algo::detail::precise_opening(G, bkgr, roi, R, open);
    advance(250);
    advance(125);
    // Subtracting the opening leaves what is narrower than the window. From here on G is the
    // height above background, and ring means, candidate heights and centroids are all taken from
    // it.
    algo::for_processed(G, bkgr, roi, [&](int &v, int x, int y) {
        v = std::clamp(v - std::min(open(x, y), top), 0, top);
    });
    if (!normalise(G, bkgr, roi))
        return;
    // The spot image and its next iterate; `open` is free again and holds one of them.
    int_store first;
    first = G;
    int_store *I = &first, *next = &open;
    if (!normalise(*I, bkgr, roi))
        return;
    for (int s = R; s >= 1; --s) {
        algo::detail::precise_ring_step(*I, bkgr, roi, s, *next);
        std::swap(I, next);
        advance(125.0 / (R + 1));
        if (!normalise(*I, bkgr, roi))
            return;
    }
    if (!normalise(*I, bkgr, roi))
        return;
    const int t = algo::detail::precise_spot_threshold(marker_sensitivity);

    // Candidates: G where the spot image passes the threshold.
    int_store &H = *next;
    H.fill(0);
    algo::for_processed(*I, bkgr, roi, [&](int v, int x, int y) {
        if (v > t)
            H(x, y) = G(x, y);
    });
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < nx && y < ny; };
    auto taking = [&](int x, int y) { return inside(x, y) && is_processed(bkgr, roi, x, y); };
    constexpr float any = std::numeric_limits<float>::infinity();
    // Greatest height above the ring mean among the existing markers; it later sets how faint a
    // new spot may be.
    int k0 = 0;
    for (const marker &m : markers.markers) {
        int c = 0, r = 0;
        if (!algo::cell_coordinate(m.x, c) || !algo::cell_coordinate(m.y, r))
            continue;
        std::int64_t sum = 0, count = 0;
        // Only the image bounds count here, so unprocessed ring pixels enter the mean with the 0
        // that smoothing gave them.
        for_ring_pairs(c, r, R, inside, [&](int x, int y) {
            sum += G(x, y);
            ++count;
        });
        const int a = count ? int(sum / count) : 0;
        int peak = 0;
        // The peak is read before the pixel is cleared. A second marker on the same spot finds
        // only zeros, but the maximum below keeps the first one's height.
        algo::for_disc_pixels(bkgr, roi, c, r, R, any, [&](int x, int y) {
            peak = std::max(peak, H(x, y));
            H(x, y) = 0;
        });
        k0 = std::max(k0, peak - a);
    }

    // Pixels ruled out as part of a ridge; their H values stay, and live rejects them through this
    // mask.
    bool_store blocked(nx, ny);
    blocked.fill(false);
    algo::detail::best_pixel_queue<int> queue;
    for (int y = R + 1; y <= ny - R - 2; ++y)
        for (int x = R + 1; x <= nx - R - 2; ++x)
            if (H(x, y) != 0 && is_processed(bkgr, roi, x, y))
                queue.push(H(x, y), std::int64_t(y) * nx + x);
    queue.build();
    // Queue entries keep the value they were pushed with. H only ever drops to 0 after that, so a
    // mismatch marks an entry as withdrawn and nothing has to be removed from the queue itself.
    const auto live = [&](int v, std::int64_t at) {
        const int x = int(at % nx), y = int(at / nx);
        return H(x, y) == v && !blocked(x, y);
    };
    auto G_at = [&](int x, int y) { return inside(x, y) ? G(x, y) : 0; };
    int W = 0;
    bar.advance(500 - bar.position());
    // The limit counts rejected candidates as well as accepted ones.
    for (int iteration = 0; iteration < 10000; ++iteration) {
        bar.advance(5);
        int h = 0;
        std::int64_t at = 0;
        if (!queue.next(h, at, live))
            break;
        const int c = int(at % nx), r = int(at / nx);
        std::int64_t sum = 0, count = 0;
        int o = 0, dx = 0, dy = 0;
        for_ring_pairs(c, r, R, taking, [&](int x, int y) {
            const int g = G(x, y);
            // Keeps the brightest ring pixel and its offset from the centre; on a tie the first
            // one visited stays.
            if (count == 0 || g > o) {
                o = g;
                dx = x - c;
                dy = y - r;
            }
            sum += g;
            ++count;
        });
        const int a = count ? int(sum / count) : 0;
        // The pixel opposite the brightest one, then the two a quarter turn away: offset (3, -1)
        // gives (-3, 1), (1, 3) and (-1, -3).
        const int g1 = G_at(c - dx, r - dy), g2 = G_at(c - dy, r + dx), g3 = G_at(c + dy, r - dx);
        const int e = h - a;
        // A candidate no higher than its ring mean is withdrawn on its own. Past this point e is
        // positive, as the tolerance and the centroid need.
        if (e <= 0) {
            H(c, r) = 0;
            continue;
        }
        // Compares the line through the brightest ring pixel with the line across it. Ring values
        // 900 and 800 along, 100 and 200 across give 700, which a tolerance of 500 rejects as a
        // ridge.
        const int q = (o + g1) / 2 - (g2 + g3) / 2;
        if (std::abs(q) >
            algo::detail::precise_ridge_tolerance(e, ridge_sensitivity, marker_sensitivity)) {
            // Blocks the whole disc, so neighbouring pixels of the same ridge are not tested one
            // by one.
            algo::for_disc_pixels(bkgr, roi, c, r, R, any,
                                  [&](int x, int y) { blocked(x, y) = true; });
            continue;
        }
        // W is raised before the test, so the greatest height so far always passes. With W = 8000,
        // candidates below 1000 are dropped. Ridges never get here and so do not raise the bar.
        W = std::max({W, k0, e});
        if (e < W / 8) {
            H(c, r) = 0;
            continue;
        }
        float S = 0, X = 0, Y = 0;
        algo::for_disc_pixels(bkgr, roi, c, r, std::max(1, R), any, [&](int x, int y) {
            // Only the part above the ring mean has weight, so the surroundings do not pull the
            // centroid.
            const float w = float(std::max(0, G(x, y) - a));
            S += w;
            X += float(x) * w;
            Y += float(y) * w;
        });
        // S divides the centroid sums below; on this exit the markers added so far remain in the
        // list.
        if (S < 0.000001f) {
            algo::report_always("Internal Error.");
            return;
        }
        markers.x_present = markers.y_present = true;
        markers.add(marker(X / S, Y / S, 0, 0, true, 0));
        // Clears around the rounded centroid rather than the candidate pixel, so other queued
        // pixels of this spot fail live.
        algo::for_disc_pixels(bkgr, roi, int(X / S + 0.5f), int(Y / S + 0.5f), R, any,
                              [&](int x, int y) { H(x, y) = 0; });
    }
}
