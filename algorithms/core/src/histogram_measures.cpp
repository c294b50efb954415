#include "algorithms/core/histogram_measures.h"

#include "count_check.h"
#include "lane_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

int clamp_level(int q) {
    return q < 0 ? 0 : q > 255 ? 255 : q;
}

// Window ranges over the centres, from the extremes of each row's stretch of
// the window (the extremes of a set do not depend on the order of visiting; a
// signed zero cannot change a range).
template <bool Active>
void overfall(const float_store &data, const bool_store *bkgr, const bool_store *roi, int a,
              float &greatest, float &mean) {
    greatest = 0;
    mean = 0;
    const int nx = data.size[0], ny = data.size[1];
    if (a < 0)
        return;
    const std::int64_t half = a / 2, m = 2 * half + 1;
    if (2 * m >= nx || 2 * m >= ny)
        return; // no centre
    const int h = int(half), side = 2 * h + 1, x0 = int(m), x1 = nx - int(m);
    auto used = [&](int x, int y) {
        return !Active || algo::processed((*bkgr)(x, y), (*roi)(x, y));
    };

    // Row extremes of the rows a centre row needs, kept in a ring of side rows.
    // Pixels that take no part enter as NaN, which no comparison picks, as it
    // picks no NaN value of the image.
    const std::size_t w = std::size_t(nx);
    std::vector<double> lo(std::size_t(side) * w), hi(lo.size()), values(w), cmin(w), cmax(w);
    auto fill = [&](int y) {
        double *l = lo.data() + std::size_t(y % side) * w;
        double *u = hi.data() + std::size_t(y % side) * w;
        const float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            values[std::size_t(x)] = used(x, y) ? double(d[x]) : std::nan("");
        std::fill(l + x0, l + x1, 1e30);
        std::fill(u + x0, u + x1, -1e30);
        for (int dx = -h; dx <= h; ++dx) {
            const double *v = values.data() + dx;
            for (int X = x0; X < x1; ++X) {
                u[X] = v[X] > u[X] ? v[X] : u[X];
                l[X] = v[X] < l[X] ? v[X] : l[X];
            }
        }
    };
    for (int y = x0 - h; y < x0 + h; ++y)
        fill(y); // rows above the first centre row, and its own
    const int y1 = ny - int(m);
    double top = -1e30;
    float sum = 0;
    std::int64_t counted = 0;
    for (int Y = int(m); Y < y1; ++Y) {
        fill(Y + h);
        std::fill(cmin.begin() + x0, cmin.begin() + x1, 1e30);
        std::fill(cmax.begin() + x0, cmax.begin() + x1, -1e30);
        for (int y = Y - h; y <= Y + h; ++y) {
            const double *l = lo.data() + std::size_t(y % side) * w;
            const double *u = hi.data() + std::size_t(y % side) * w;
            for (int X = x0; X < x1; ++X) {
                cmax[std::size_t(X)] = u[X] > cmax[std::size_t(X)] ? u[X] : cmax[std::size_t(X)];
                cmin[std::size_t(X)] = l[X] < cmin[std::size_t(X)] ? l[X] : cmin[std::size_t(X)];
            }
        }
        for (int X = x0; X < x1; ++X) {
            if (!used(X, Y))
                continue;
            const double range = cmax[std::size_t(X)] - cmin[std::size_t(X)];
            sum = float(double(sum) + range);
            if (range > top)
                top = range;
            ++counted;
        }
    }
    if (counted == 0)
        return;
    greatest = float(top);
    mean = Active ? sum / float(counted) : sum / float(std::int64_t(nx) * ny);
}

} // namespace

void overfall_whole(const float_store &data, int a, float &greatest, float &mean) {
    overfall<false>(data, nullptr, nullptr, a, greatest, mean);
}

void overfall_active(const float_store &data, const bool_store &bkgr, const bool_store &roi, int a,
                     float &greatest, float &mean) {
    algo::detail::require_masks(data, bkgr, roi);
    overfall<true>(data, &bkgr, &roi, a, greatest, mean);
}

void moment_thresholds(const int_store &levels, float &t, float &z1) {
    std::int64_t h[256] = {};
    for (int y = 0; y < levels.size[1]; ++y) {
        const int *q = levels.row(y);
        for (int x = 0; x < levels.size[0]; ++x)
            ++h[clamp_level(q[x])];
    }
    double m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    for (int k = 0; k < 256; ++k) {
        const double n = double(h[k]);
        m0 += n;
        m1 += double(k) * n;
        m2 += double(k * k) * n;
        m3 += double(k * k * k) * n;
    }
    t = 0;
    z1 = 0;
    const double d = m1 * m1 + m2 * m0;
    if (d == 0 || m1 == 0)
        return;
    const double c1 = -(m2 * m1 + m3 * m0) / d;
    const double c0 = m1 > 0.001 ? -(c1 * m2 + m3) / m1 : 0.0;
    const double disc = c1 * c1 - 4 * c0;
    if (disc < 0)
        return;
    const double s = std::sqrt(disc);
    z1 = float((s - c1) / 2);
    const double z0 = (-c1 - s) / 2;
    t = float((double(z1) + z0) / 2);
}

void grey_class_means(const int_store &levels, int a, float L, float &grey_mean, float &rare_mean,
                      float &frequent_mean, float &rare_share) {
    const int nx = levels.size[0], ny = levels.size[1];
    const std::int64_t count = std::int64_t(nx) * ny;
    std::int64_t h[256] = {};
    float level_sum = 0;
    for (int y = 0; y < ny; ++y) {
        const int *q = levels.row(y);
        for (int x = 0; x < nx; ++x) {
            const int k = clamp_level(q[x]);
            ++h[k];
            level_sum += float(k);
        }
    }
    grey_mean = count > 0 ? level_sum / float(count) : 0.0f;
    float p[256];
    for (int k = 0; k < 256; ++k)
        p[k] = count > 0 ? float(h[k]) / float(count) : 0.0f;

    // The measure range: pixels with m <= X < nx - m and m <= Y < ny - m.
    const int half = a < 0 ? -1 : a / 2;
    const std::int64_t m = 2 * std::int64_t(half) + 1;
    const bool any = half >= 0 && 2 * m < nx && 2 * m < ny;
    const int lo = any ? int(m) : 0, hx = any ? nx - int(m) : 0, hy = any ? ny - int(m) : 0;
    auto level = [&](int x, int y) { return clamp_level(levels(x, y)); };

    auto measure = [&](int X, int Y) {
        const double pc = p[level(X, Y)];
        double sum = 0;
        int positions = 0;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx) {
                if (dx == 0 || dy == 0)
                    continue;
                const double pn = p[level(X + dx, Y + dy)];
                const double f = pn * pc;
                const double g = (1 - pn) * (1 - pc) + f;
                ++positions;
                if (g > 0.001)
                    sum += f / g;
            }
        return positions > 0 ? float(sum / positions * 255.99) : 0.0f;
    };
    double least = 1e30, most = -1e30;
    for (int Y = lo; Y < hy; ++Y)
        for (int X = lo; X < hx; ++X) {
            const double v = measure(X, Y);
            least = std::min(least, v);
            most = std::max(most, v);
        }
    if (!(most - least > 0))
        return;

    // Stretched measures (0 outside the range), made again row by row into a
    // ring of the smoothing window's rows.
    const int side = 2 * half + 1;
    const std::size_t w = std::size_t(nx);
    std::vector<int> stretched(std::size_t(side) * w, 0);
    auto stretch_row = [&](int Y) {
        int *n = stretched.data() + std::size_t(Y % side) * w;
        std::fill(n, n + nx, 0);
        if (Y < lo || Y >= hy)
            return;
        for (int X = lo; X < hx; ++X) {
            const double s = std::trunc((double(measure(X, Y)) - least) * 255.99 / (most - least));
            n[X] = s < 0 ? 0 : s > 255 ? 255 : int(s);
        }
    };
    const double limit = std::trunc(double(L) + 0.499);
    const double window = double(side) * double(side);
    float rare_sum = 0, frequent_sum = 0;
    std::int64_t rare = 0, frequent = 0;
    for (int Y = 0; Y < std::min(half, ny); ++Y)
        stretch_row(Y);
    for (int Y = 0; Y < ny; ++Y) {
        if (Y + half < ny)
            stretch_row(Y + half);
        for (int X = 0; X < nx; ++X) {
            double s;
            if (X >= lo && X < hx && Y >= lo && Y < hy) {
                std::int64_t n = 0;
                for (int dy = -half; dy <= half; ++dy) {
                    const int *row = stretched.data() + std::size_t((Y + dy) % side) * w;
                    for (int dx = -half; dx <= half; ++dx)
                        n += row[X + dx];
                }
                s = std::trunc(double(n) / window + 0.499);
            } else {
                s = levels(X, Y);
            }
            if (s - limit <= 0) {
                rare_sum += float(levels(X, Y));
                ++rare;
            } else {
                frequent_sum += float(levels(X, Y));
                ++frequent;
            }
        }
    }
    rare_mean = rare > 0 ? rare_sum / float(rare) : 0.0f;
    frequent_mean = frequent > 0 ? frequent_sum / float(frequent) : 0.0f;
    rare_share = float(rare) / float(count);
}

void texture_coefficient(const int_store &levels, float &coefficient) {
    coefficient = 0;
    const int nx = levels.size[0], ny = levels.size[1];
    if (nx < 5 || ny < 5)
        return; // no pixel has a whole window, so every R is 0
    // The kernels are outer products, Kx = s^T d and Ky = d^T s with the
    // smoothing s and the difference d, so the integer sums can run along the
    // row, then down the column; row sums pass through rings of five rows.
    const int s[5] = {1, 4, 6, 4, 1}, d[5] = {-1, -2, 0, 2, 1};
    const std::size_t w = std::size_t(nx);
    std::vector<std::int64_t> hs(5 * w), hd(5 * w);
    auto row_sums = [&](int y) {
        std::int64_t *a = hs.data() + std::size_t(y % 5) * w;
        std::int64_t *b = hd.data() + std::size_t(y % 5) * w;
        const int *q = levels.row(y);
        for (int x = 2; x < nx - 2; ++x) {
            std::int64_t u = 0, v = 0;
            for (int j = 0; j < 5; ++j) {
                u += s[j] * std::int64_t(q[x - 2 + j]);
                v += d[j] * std::int64_t(q[x - 2 + j]);
            }
            a[x] = u;
            b[x] = v;
        }
    };
    auto magnitude = [](std::int64_t g) {
        return std::int64_t(std::trunc(std::fabs(float(g)) + 0.5f));
    };
    // Gradient rows (0 on the two-pixel frame) in a ring of five rows held
    // twice over, so that the five rows around any row lie one after another.
    std::vector<std::int64_t> ints(10 * w, 0);
    std::vector<float> floats(10 * w, 0.0f);
    std::int64_t row_top[5] = {};
    int next_sum = 0;
    auto gradient_row = [&](int y) {
        std::int64_t *g = ints.data() + std::size_t(y % 5) * w;
        std::fill(g, g + nx, 0);
        std::int64_t top = 0;
        if (y >= 2 && y < ny - 2) {
            for (; next_sum <= y + 2; ++next_sum)
                row_sums(next_sum);
            for (int x = 2; x < nx - 2; ++x) {
                std::int64_t gx = 0, gy = 0;
                for (int i = 0; i < 5; ++i) {
                    const std::size_t k = std::size_t((y - 2 + i) % 5) * w + std::size_t(x);
                    gx += s[i] * hd[k];
                    gy += d[i] * hs[k];
                }
                g[x] = magnitude(gy) + magnitude(gx);
                top = std::max(top, g[x]);
            }
        }
        row_top[y % 5] = top;
        std::copy_n(g, nx, g + 5 * w);
        float *f = floats.data() + std::size_t(y % 5) * w;
        for (int x = 0; x < nx; ++x)
            f[x] = float(g[x]);
        std::copy_n(f, nx, f + 5 * w);
    };
    // R: the 14th largest gradient of each 5 x 5 window (the 12th smallest),
    // 0 on the frame; summed row by row in double precision. Gradients below
    // 2^24 are exact as floats, and a network ranks them.
    std::ptrdiff_t offset[25];
    for (int k = 0; k < 25; ++k)
        offset[k] = std::ptrdiff_t(k / 5 - 2) * nx + (k % 5 - 2);
    const algo::detail::lane_kernels &lanes = algo::detail::lane_kernels_for_this_processor();
    const int L = lanes.lanes, x1 = nx - 2;
    std::vector<float> rank(w);
    double total = 0;
    for (int y = 0; y < 4; ++y)
        gradient_row(y);
    for (int y = 2; y < ny - 2; ++y) {
        gradient_row(y + 2);
        const std::size_t centre = std::size_t((y - 2) % 5 + 2) * w;
        if (*std::max_element(row_top, row_top + 5) < (std::int64_t(1) << 24)) {
            const float *row = floats.data() + centre;
            int x = 2;
            if (x1 - 2 >= L) // blocks, the last one moved back to end at x1
                for (;; x += L) {
                    x = std::min(x, x1 - L);
                    lanes.select(25, 11, false, row + x, offset, rank.data() + x);
                    if (x + L == x1)
                        break;
                }
            for (x = x1 - 2 >= L ? x1 : 2; x < x1; ++x) {
                float win[25];
                for (int k = 0; k < 25; ++k)
                    win[k] = row[x + offset[k]];
                std::nth_element(win, win + 11, win + 25);
                rank[std::size_t(x)] = win[11];
            }
            for (x = 2; x < x1; ++x)
                total += double(rank[std::size_t(x)]);
        } else { // levels far outside 0 .. 255: rank the integers
            const std::int64_t *row = ints.data() + centre;
            for (int x = 2; x < x1; ++x) {
                std::int64_t win[25];
                for (int k = 0; k < 25; ++k)
                    win[k] = row[x + offset[k]];
                std::nth_element(win, win + 11, win + 25);
                total += double(win[11]);
            }
        }
    }
    coefficient = float(total / double(std::int64_t(nx) * ny));
}
