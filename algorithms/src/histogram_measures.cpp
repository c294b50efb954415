/*
 * Derives single summary figures from an image: the largest and mean local value range, a
 * threshold from the histogram's moments, class means split by a co-occurrence-like measure, and a
 * mean gradient statistic. Each public function runs on its own and hands results back through
 * reference parameters, with no state kept between calls. The two range functions are thin entries
 * to one template that differs in whether masks are consulted. Window passes that would revisit
 * rows keep them in ring buffers indexed by row modulo the window height, so rows must be filled
 * in ascending order before they are read.
 */
#include "algorithms/histogram_measures.h"

#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Brings a level into 0 to 255 so that it can index the 256-entry tables: -3 becomes 0 and 300
// becomes 255.
int clamp_level(int q) {
    return q < 0 ? 0 : q > 255 ? 255 : q;
}

// Window ranges over the centres, from the extremes of each row's stretch of
// the window (the extremes of a set do not depend on the order of visiting; a
// signed zero cannot change a range).
template <bool Active>
void overfall(const float_store &data, const bool_store *bkgr, const bool_store *roi, int a,
              float &greatest, float &mean) {
    // Set before the early returns, so an image with no usable centre reports 0 for both.
    greatest = 0;
    mean = 0;
    const int nx = data.size[0], ny = data.size[1];
    if (a < 0)
        return;
    // Computed in 64 bits because 2 * m would overflow an int for a very large a. With a = 3, half
    // is 1 and m is 3, so the smallest image with a centre is 7 x 7, whose one centre is (3, 3).
    const std::int64_t half = a / 2, m = 2 * half + 1;
    if (2 * m >= nx || 2 * m >= ny)
        return; // no centre
    const int h = int(half), side = 2 * h + 1, x0 = int(m), x1 = nx - int(m);
    // The unmasked instance short-circuits here, so its null mask pointers are never dereferenced.
    auto used = [&](int x, int y) {
        return !Active || algo::processed((*bkgr)(x, y), (*roi)(x, y));
    };

    // Row extremes of the rows a centre row needs, kept in a ring of side rows.
    std::vector<double> lo(std::size_t(side) * std::size_t(nx)), hi(lo.size());
    // Stores, for each centre column, the extremes of row y over X - h to X + h. If no pixel there
    // is used, the slots keep 1e30 and -1e30, which lose every comparison when the rows are
    // merged. This overwrites row y - side.
    auto fill = [&](int y) {
        double *l = lo.data() + std::size_t(y % side) * std::size_t(nx);
        double *u = hi.data() + std::size_t(y % side) * std::size_t(nx);
        const float *d = data.row(y);
        for (int X = x0; X < x1; ++X) {
            double mn = 1e30, mx = -1e30;
            for (int x = X - h; x <= X + h; ++x) {
                if (!used(x, y))
                    continue;
                const double v = d[x];
                if (v > mx)
                    mx = v;
                if (v < mn)
                    mn = v;
            }
            l[X] = mn;
            u[X] = mx;
        }
    };
    // Loads 2 * h rows; the main loop adds the last row of each window just before using it.
    for (int y = x0 - h; y < x0 + h; ++y)
        fill(y); // rows above the first centre row, and its own
    const int y1 = ny - int(m);
    double top = -1e30;
    float sum = 0;
    std::int64_t counted = 0;
    for (int Y = int(m); Y < y1; ++Y) {
        fill(Y + h);
        for (int X = x0; X < x1; ++X) {
            if (!used(X, Y))
                continue;
            // A used centre lies in its own window, so at least one row contributes a real value.
            double mn = 1e30, mx = -1e30;
            for (int y = Y - h; y <= Y + h; ++y) {
                const std::size_t i = std::size_t(y % side) * std::size_t(nx) + std::size_t(X);
                if (hi[i] > mx)
                    mx = hi[i];
                if (lo[i] < mn)
                    mn = lo[i];
            }
            const double range = mx - mn;
            // The running sum is rounded to single precision after each addition, so the order of
            // visiting the centres affects the last bits.
            sum = float(double(sum) + range);
            if (range > top)
                top = range;
            ++counted;
        }
    }
    if (counted == 0)
        return;
    greatest = float(top);
    // The masked mean divides by the centres visited, the unmasked one by all pixels, borders
    // included: a 7 x 7 image whose single centre has range 49 gives 1, not 49.
    mean = Active ? sum / float(counted) : sum / float(std::int64_t(nx) * ny);
}

} // namespace

void overfall_whole(const float_store &data, int a, float &greatest, float &mean) {
    overfall<false>(data, nullptr, nullptr, a, greatest, mean);
}

// The masks are indexed with the data's coordinates, so they are checked before the template reads
// them.
void overfall_active(const float_store &data, const bool_store &bkgr, const bool_store &roi, int a,
                     float &greatest, float &mean) {
    algo::detail::require_masks(data, bkgr, roi);
    overfall<true>(data, &bkgr, &roi, a, greatest, mean);
}

// Builds a quadratic from the histogram's moments; z1 is its larger root and t the midpoint of
// both roots. An empty or all-zero image, or one without real roots, gives 0 for both.
void moment_thresholds(const int_store &levels, float &t, float &z1) {
    std::int64_t h[256] = {};
    for (int y = 0; y < levels.size[1]; ++y) {
        const int *q = levels.row(y);
        for (int x = 0; x < levels.size[0]; ++x)
            ++h[clamp_level(q[x])];
    }
    // Unnormalised moments of order 0 to 3. The products stay in int range, since 255 cubed is
    // about 16.6 million.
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
    // Coefficients of z * z + c1 * z + c0. For one pixel of level 100, d is 20000, c1 is -100 and
    // c0 is 0, so the roots are 100 and 0 and t is 50.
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

// Splits the pixels into two classes by a smoothed measure of how common the levels of
// diagonal-side neighbours are, then averages each class. When the measure has no spread, only
// grey_mean is written and the other three outputs keep the caller's values.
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
    // A negative a gives half = -1 and an empty range; the spread test below then returns.
    const std::int64_t m = 2 * std::int64_t(half) + 1;
    const bool any = half >= 0 && 2 * m < nx && 2 * m < ny;
    const int lo = any ? int(m) : 0, hx = any ? nx - int(m) : 0, hy = any ? ny - int(m) : 0;
    auto level = [&](int x, int y) { return clamp_level(levels(x, y)); };

    std::vector<float> measure(std::size_t(count), 0.0f);
    double least = 1e30, most = -1e30;
    for (int Y = lo; Y < hy; ++Y)
        for (int X = lo; X < hx; ++X) {
            const double pc = p[level(X, Y)];
            double sum = 0;
            int positions = 0;
            for (int dy = -half; dy <= half; ++dy)
                for (int dx = -half; dx <= half; ++dx) {
                    // The centre's own row and column are left out, leaving 4 * half * half
                    // positions: 4 for half = 1, none for half = 0.
                    if (dx == 0 || dy == 0)
                        continue;
                    const double pn = p[level(X + dx, Y + dy)];
                    const double f = pn * pc;
                    // f is part of g, so f / g cannot exceed 1. With pn = pc = 0.5, f is 0.25, g
                    // is 0.5 and the ratio is 0.5. Positions with a tiny g add nothing but still
                    // count in the divisor.
                    const double g = (1 - pn) * (1 - pc) + f;
                    ++positions;
                    if (g > 0.001)
                        sum += f / g;
                }
            const float v = positions > 0 ? float(sum / positions * 255.99) : 0.0f;
            measure[std::size_t(Y) * std::size_t(nx) + std::size_t(X)] = v;
            least = std::min(least, double(v));
            most = std::max(most, double(v));
        }
    // Also true when no pixel was measured, as most is then still below least; it keeps the
    // stretch from dividing by zero.
    if (!(most - least > 0))
        return;

    // Stretch to 0 .. 255, then smooth over the full window.
    std::vector<int> stretched(std::size_t(count), 0);
    for (int Y = lo; Y < hy; ++Y)
        for (int X = lo; X < hx; ++X) {
            const std::size_t i = std::size_t(Y) * std::size_t(nx) + std::size_t(X);
            const double s = std::trunc((measure[i] - least) * 255.99 / (most - least));
            stretched[i] = s < 0 ? 0 : s > 255 ? 255 : int(s);
        }
    const double limit = std::trunc(double(L) + 0.499);
    const double window = double(2 * half + 1) * double(2 * half + 1);
    float rare_sum = 0, frequent_sum = 0;
    std::int64_t rare = 0, frequent = 0;
    for (int Y = 0; Y < ny; ++Y)
        for (int X = 0; X < nx; ++X) {
            double s;
            if (X >= lo && X < hx && Y >= lo && Y < hy) {
                // Windows near the edge of the measure range reach pixels left at 0 in stretched,
                // and these count in the average.
                std::int64_t n = 0;
                for (int dy = -half; dy <= half; ++dy)
                    for (int dx = -half; dx <= half; ++dx)
                        n += stretched[std::size_t(Y + dy) * std::size_t(nx) + std::size_t(X + dx)];
                // Adding 0.499 rounds to nearest with exact halves going down: 2.5 becomes 2. The
                // limit is rounded the same way, so whole numbers are compared.
                s = std::trunc(double(n) / window + 0.499);
            } else {
                // Pixels without a measure are classed by their own unclamped level.
                s = levels(X, Y);
            }
            if (s - limit <= 0) {
                // The class sums use the raw levels, whereas grey_mean uses clamped ones.
                rare_sum += float(levels(X, Y));
                ++rare;
            } else {
                frequent_sum += float(levels(X, Y));
                ++frequent;
            }
        }
    rare_mean = rare > 0 ? rare_sum / float(rare) : 0.0f;
    frequent_mean = frequent > 0 ? frequent_sum / float(frequent) : 0.0f;
    rare_share = float(rare) / float(count);
}

// Averages a rank statistic of the gradient magnitude over the image, working through the rows
// once with only five rows of each intermediate in memory.
void texture_coefficient(const int_store &levels, float &coefficient) {
    coefficient = 0;
    const int nx = levels.size[0], ny = levels.size[1];
    if (nx < 5 || ny < 5)
        return; // no pixel has a whole window, so every R is 0
    // The kernels are outer products, Kx = s^T d and Ky = d^T s with the
    // smoothing s and the difference d, so the integer sums can run along the
    // row, then down the column. Rows pass through rings of five.
    const int s[5] = {1, 4, 6, 4, 1}, d[5] = {-1, -2, 0, 2, 1};
    const std::size_t w = std::size_t(nx);
    std::vector<std::int64_t> hs(5 * w), hd(5 * w), grad(5 * w), zero(w, 0);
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
    // For levels 0 to 255 a sum is at most 16 * 3 * 255 = 12240, which a float holds exactly, so
    // this is the plain absolute value.
    auto magnitude = [](std::int64_t g) {
        return std::int64_t(std::trunc(std::fabs(float(g)) + 0.5f));
    };
    // Gradient row y (2 <= y < ny - 2) from the row sums of rows y - 2 .. y + 2.
    auto gradient_row = [&](int y) {
        std::int64_t *g = grad.data() + std::size_t(y % 5) * w;
        // Clears the reused ring row so that the two columns at each side, which have no whole
        // window, read as 0.
        std::fill(g, g + nx, 0);
        for (int x = 2; x < nx - 2; ++x) {
            std::int64_t gx = 0, gy = 0;
            for (int i = 0; i < 5; ++i) {
                const std::size_t k = std::size_t((y - 2 + i) % 5) * w + std::size_t(x);
                gx += s[i] * hd[k];
                gy += d[i] * hs[k];
            }
            g[x] = magnitude(gy) + magnitude(gx);
        }
    };
    // Rows without a gradient read as zeros, so windows at the top and bottom need no special
    // case.
    auto gradient = [&](int y) {
        return y >= 2 && y < ny - 2 ? grad.data() + std::size_t(y % 5) * w : zero.data();
    };
    // R: the 14th largest gradient of each 5 x 5 window (the 12th smallest).
    double total = 0;
    std::int64_t win[25];
    int next_sum = 0, next_grad = 2;
    for (int Y = 2; Y < ny - 2; ++Y) {
        // Gradient rows up to Y + 2, each once its sums up to two rows below exist.
        for (; next_grad <= Y + 2 && next_grad < ny - 2; ++next_grad) {
            // Sums must advance in step with the gradients: computing them further ahead would
            // overwrite ring rows that the next gradient row still needs.
            for (; next_sum <= next_grad + 2; ++next_sum)
                row_sums(next_sum);
            gradient_row(next_grad);
        }
        for (int x = 2; x < nx - 2; ++x) {
            int k = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                const std::int64_t *g = gradient(Y + dy);
                for (int dx = -2; dx <= 2; ++dx)
                    win[k++] = g[x + dx];
            }
            // Border zeros take part in the ranking. At a corner centre at least 16 of the 25
            // entries are 0, so the result there is 0.
            std::nth_element(win, win + 11, win + 25);
            total += double(win[11]);
        }
    }
    // Divides by all pixels, so the two-pixel border lowers the result as if its values were 0.
    coefficient = float(total / double(std::int64_t(nx) * ny));
}
