/*
 * Recomputes edge contours, brush strokes and a two-radius contour measure by visiting every
 * window directly. Small helpers for masked half-window sums, signed gradient components, thinning
 * and stroke growth feed the three operators at the top level: canny, van_gogh and retinae. Each
 * operator changes the data in place, working from copies made beforehand, and returns early with
 * the data unchanged when its parameters or the image give it nothing to work on. The order of
 * additions is part of the result, because float sums are meant to match to the last bit.
 */
#pragma once
// Plain forms of the contour operators (Canny, Van Gogh strokes, Retinae),
// their loops written out pixel by pixel over whole stores, for comparing the
// library's faster forms bit for bit (tests only). Messages are left out: the
// plain forms return where the library refuses.

#include "algorithms/core/circle_offsets.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/line_drawing.h"

#include "morphology_fixture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plain {

using morph_test::processed;

// Half-window sums of the processed pixels, rows outer, columns inner.
inline void half_sums(const float_store &s, const bool_store &b, const bool_store &r, int x, int y,
                      int h, float &R, float &L, float &B, float &U) {
    // Excluded neighbours add nothing, yet callers still divide by the full window size. There is
    // no bounds test: x and y must lie at least h pixels inside the image.
    R = L = B = U = 0.0f;
    auto add = [&](float &sum, int j0, int j1, int i0, int i1) {
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (processed(b, r, i, j))
                    sum += s(i, j);
    };
    add(R, y - h, y + h, x + 1, x + h);
    add(L, y - h, y + h, x - h, x - 1);
    add(B, y + 1, y + h, x - h, x + h);
    add(U, y - h, y - 1, x - h, x + h);
}

// The gradient's components, each negative unless its positive half window
// holds the larger weighted sum in magnitude.
inline void signed_components(float R, float L, float B, float U, float w, float &a, float &b) {
    const float gx = R * w - L * w, gy = B * w - U * w;
    a = std::fabs(gx);
    b = std::fabs(gy);
    // The sign compares absolute sums, so it can differ from that of gx. With R * w = -5 and L * w
    // = 2, gx is -7 but a is +7. Written as a negated test, it also makes a negative when a sum is
    // NaN.
    if (!(std::fabs(R * w) >= std::fabs(L * w)))
        a = -a;
    if (!(std::fabs(B * w) >= std::fabs(U * w)))
        b = -b;
}

inline int neighbourhood_code(const bool_store &mask, int x, int y) {
    const int nx = mask.size[0], ny = mask.size[1];
    // Each of the nine cells owns one bit, counted down the columns, with 16 for the centre. Cells
    // where the mask is false are on the contour and add their bit; cells outside the image add
    // none. A lone contour pixel gives 16, a horizontal line through it 2 + 16 + 128 = 146.
    const int weights[3][3] = {{1, 8, 64}, {2, 16, 128}, {4, 32, 256}}; // [row][column]
    int code = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int i = x + dx, j = y + dy;
            if (i >= 0 && i < nx && j >= 0 && j < ny && !mask(i, j))
                code += weights[dy + 1][dx + 1];
        }
    return code;
}

inline bool deletable(int code) {
    // Every code here contains 16, so only pixels on the contour can match. For example 27 = 1 + 2
    // + 8 + 16 is a pixel whose contour neighbours are the left, upper left and upper ones: a
    // corner that can go without breaking the line.
    static const int list[] = {27,  89,  91,  152, 153, 155, 176, 180, 184, 185, 188, 216, 217,
                               219, 240, 244, 248, 249, 252, 308, 408, 409, 411, 432, 436, 440,
                               441, 444, 464, 472, 473, 475, 496, 500, 504, 505, 508};
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

// Every pass runs to the limit unless the counts end it.
inline void thin_contour_mask(bool_store &mask, int passes) {
    // Thins lines by setting mask pixels to true, which takes them off the contour. The store
    // called result only feeds the two counts; the deletions are decided from the codes.
    const int nx = mask.size[0], ny = mask.size[1];
    int_store codes(nx, ny), result(nx, ny);
    for (int pass = 0; pass < passes; ++pass) {
        long empty = 0, kept = 0;
        for (int sub = 0; sub < 2; ++sub) {
            // All codes are taken before any pixel changes, so the deletions of one half pass
            // happen at once and do not depend on scan order.
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    codes(x, y) = neighbourhood_code(mask, x, y);
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const int c = codes(x, y);
                    result(x, y) = c == 0 || deletable(c) ? 0 : 1;
                    (result(x, y) == 0 ? empty : kept)++;
                }
            // Checked in the second half pass only, and before its deletions are applied, so those
            // are dropped when the loop ends here.
            if (sub == 1 && (empty == 0 || kept == 0))
                return;
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (deletable(codes(x, y)))
                        mask(x, y) = true;
        }
    }
}

// Finds edges in stages that build on each other: optional smoothing, gradient and direction,
// local maxima across the edge, optional grading by strength, optional gap closing, and thinning.
// Until the final stage the data is only read, so the early returns leave it as it was.
inline void canny(float_store &data, const bool_store &bk, const bool_store &roi, int NL,
                  bool prefilter, bool differential, bool thresholding, float ratio, bool reject,
                  bool link) {
    if (NL < 3 || NL > 99)
        return;
    const int nx = data.size[0], ny = data.size[1];
    // The window side is made odd: NL = 4 and NL = 5 both give h = 2 and c = 5.
    const int h = NL / 2, c = 2 * h + 1;
    bool_store ex(nx, ny);
    float_store work(nx, ny), mag(nx, ny), theta(nx, ny);
    int_store sector(nx, ny), label(nx, ny);
    mag.fill(0);
    theta.fill(0);
    sector.fill(0);
    label.fill(0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            ex(x, y) = !processed(bk, roi, x, y);
            work(x, y) = ex(x, y) ? 0.0f : data(x, y);
        }
    if (prefilter)
        gauss_filter(work, bk, roi, 1, float(c));
    if (differential) {
        // The difference needs a smoothed image to subtract. If the prefilter has already made one
        // it is used as it is, so smoothing happens once in either case.
        if (!prefilter)
            gauss_filter(work, bk, roi, 1, float(c));
        float vmin = 1e30f, vmax = -1e30f;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                work(x, y) = data(x, y) - work(x, y);
                vmin = std::min(vmin, work(x, y));
                vmax = std::max(vmax, work(x, y));
            }
        if (vmax - vmin < 1e-6)
            return;
        // Maps the smallest difference to 0 and the largest to 255.999. The return above keeps the
        // divisor away from zero.
        const float k = 255.999f / (vmax - vmin);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                work(x, y) = (work(x, y) - vmin) * k;
    }
    // Each half window has h * c pixels, so with h = 2 and c = 5 a sum is divided by 10.
    const float w = 1.0f / float(h * c);
    for (int y = h; y <= ny - h - 1; ++y)
        for (int x = h; x <= nx - h - 1; ++x) {
            if (ex(x, y))
                continue;
            float R, L, B, U;
            half_sums(work, bk, roi, x, y, h, R, L, B, U);
            const float gx = R * w - L * w, gy = B * w - U * w;
            mag(x, y) = std::sqrt(gy * gy + gx * gx);
            float a, b;
            signed_components(R, L, B, U, w, a, b);
            float t = (a == 0 && b == 0) ? 0.0f : float(std::atan2(double(a), double(b)));
            // Turns the angle by a quarter and then folds it into 0 up to, but not including, pi.
            // A purely horizontal gradient gives pi / 2 + pi / 2 = pi, folded to 0; a purely
            // vertical one ends at pi / 2.
            t = t + 1.5707964f;
            if (t < 0)
                t += 3.1415927f;
            if (t >= 3.1415927f)
                t -= 3.1415927f;
            if (t >= 3.1415927f)
                t -= 3.1415927f;
            theta(x, y) = t;
        }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (ex(x, y))
                continue;
            // The difference signal replaces the gradient magnitude here, while the directions
            // still come from the gradient. This has to wait until theta is complete.
            if (differential)
                mag(x, y) = work(x, y);
            const float t = theta(x, y);
            // Four sectors of an eighth of a turn, centred on 0, 45, 90 and 135 degrees. Sector 0
            // lies on both sides of the fold, hence its two conditions.
            sector(x, y) = (t < 0.39269909f || t >= 2.7488937f) ? 0
                           : t < 1.1780972f                     ? 1
                           : t < 1.9634955f                     ? 2
                                                                : 3;
        }
    for (int y = h; y <= ny - h - 1; ++y)
        for (int x = h; x <= nx - h - 1; ++x) {
            const float m = mag(x, y);
            // The negated comparison drops zero, negative and NaN magnitudes alike.
            if (ex(x, y) || !(m >= 1e-20))
                continue;
            // For each sector, two (dx, dy) steps to the neighbours on either side along the
            // gradient: left and right for sector 0, above and below for sector 2.
            const int d[4][4] = {{1, 0, -1, 0}, {1, -1, -1, 1}, {0, -1, 0, 1}, {-1, -1, 1, 1}};
            const int *s = d[sector(x, y)];
            // Both comparisons are strict, so two equal neighbours along the gradient rule each
            // other out. Because h is at least 1, the neighbours are inside the image.
            if (m > mag(x + s[0], y + s[1]) && m > mag(x + s[2], y + s[3]))
                label(x, y) = 3;
        }
    if (thresholding) {
        int n = 0;
        float s = 0;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!ex(x, y)) {
                    ++n;
                    s += mag(x, y);
                }
        // Too few processed pixels for a usable mean; the function ends before the data is
        // written.
        if (n < 64)
            return;
        // With a mean of 10 and ratio 2, high is 20 and low is 8: maxima from 20 up stay at 3,
        // those from 8 to below 20 become 2, and weaker ones become 1. Later steps ask only
        // whether a label is non-zero, so the grades matter only when reject is set.
        const float high = (s / float(n)) * ratio, low = high * 0.4f;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!ex(x, y) && label(x, y) == 3) {
                    const float m = mag(x, y);
                    if (low <= m && m < high)
                        label(x, y) = 2;
                    else if (m < low)
                        label(x, y) = 1;
                }
        if (reject) {
            // Medium maxima that touch a strong one become strong themselves and can pass this on.
            // Labels change in place, so a chain may be followed within one sweep; sweeps repeat
            // until nothing changes.
            for (bool changed = true; changed;) {
                changed = false;
                for (int y = 1; y <= ny - 2; ++y)
                    for (int x = 1; x <= nx - 2; ++x) {
                        if (ex(x, y) || label(x, y) != 2)
                            continue;
                        // The break below leaves only the inner loop, so the test for label 2 is
                        // what stops the remaining rows after a promotion.
                        for (int j = y - 1; j <= y + 1 && label(x, y) == 2; ++j)
                            for (int i = x - 1; i <= x + 1; ++i)
                                if (!ex(i, j) && label(i, j) == 3) {
                                    label(x, y) = 3;
                                    changed = true;
                                    break;
                                }
                    }
            }
            // Weak maxima, and medium ones that no chain from a strong one reached, are dropped.
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (!ex(x, y) && label(x, y) != 3)
                        label(x, y) = 0;
        }
    }
    if (link)
        for (int y = 1; y <= ny - 2; ++y)
            for (int x = 1; x <= nx - 2; ++x) {
                if (ex(x, y) || label(x, y) != 0)
                    continue;
                auto set = [&](int dx, int dy) { return label(x + dx, y + dy) != 0; };
                const bool N = set(0, -1), NE = set(1, -1), S = set(0, 1), SE = set(1, 1),
                           SW = set(-1, 1), W = set(-1, 0), E = set(1, 0);
                // Fills a gap when the left and right neighbours are both empty but one of the
                // five others read here is set, or when those above and below are empty but one at
                // the side is set. Filled pixels are visible to the ones scanned after them, so
                // scan order matters.
                if ((!W && !E && (N || NE || S || SE || SW)) || (!N && !S && (W || E)))
                    label(x, y) = 3;
            }
    bool_store mask(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            data(x, y) = 0;
            if (!ex(x, y) && label(x, y) != 0)
                data(x, y) = 1.0f;
            // The thinning works on the inverse: true means off the contour. Excluded pixels were
            // set to 0 just above and count as off too.
            mask(x, y) = data(x, y) != 1.0f;
        }
    thin_contour_mask(mask, 100);
    // Thinning only turns mask pixels to true, so the data needs clearing there and no new contour
    // pixels can appear.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (mask(x, y))
                data(x, y) = 0;
}

inline void gradient_direction_field(const float_store &src, float_store &mag, float_store &theta,
                                     float diameter, const bool_store &bk, const bool_store &roi) {
    const int nx = src.size[0], ny = src.size[1];
    mag.fill(0);
    theta.fill(0);
    // The caller must pass a diameter that gives h of at least 1, since h = 0 would divide by zero
    // in w. An image smaller than the window leaves both loops without a turn and the fields at
    // zero.
    const int h = int(diameter + 0.5) / 2, c = 2 * h + 1;
    const float w = 1.0f / float(h * c);
    for (int y = h; y <= ny - h - 1; ++y)
        for (int x = h; x <= nx - h - 1; ++x) {
            if (!processed(bk, roi, x, y))
                continue;
            float R, L, B, U;
            half_sums(src, bk, roi, x, y, h, R, L, B, U);
            const float gx = R * w - L * w, gy = B * w - U * w;
            mag(x, y) = std::sqrt(gy * gy + gx * gx);
            float p, q;
            signed_components(R, L, B, U, w, p, q);
            float t = (p == 0 && q == 0) ? 0.0f : float(std::atan2(double(p), double(q)));
            // Moves the angle into the half turn that ends at pi, so zero becomes pi; canny folds
            // the other way, with zero included and pi left out.
            if (t <= 0)
                t += 3.1415927f;
            theta(x, y) = t;
        }
    float top = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bk, roi, x, y) && mag(x, y) > top)
                top = mag(x, y);
    // Scales the largest magnitude to 1. The test keeps an image without gradient from being
    // divided by zero.
    if (top > 0)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (processed(bk, roi, x, y))
                    mag(x, y) = mag(x, y) / top;
}

inline void thicken_stroke(float_store &canvas, int n, int passes) {
    // One value stands for the whole stroke: the leftmost non-zero cell of the last row that has
    // one. Setting found stops both loops, so later cells cannot replace it.
    float mark = 0;
    bool found = false;
    for (int k = n - 1; k >= 0 && !found; --k)
        for (int l = 0; l < n && !found; ++l)
            if (std::fabs(canvas(l, k)) > 1e-6f) {
                mark = canvas(l, k);
                found = true;
            }
    if (!found)
        return;
    float_store scratch(n, n);
    for (int p = 0; p < passes; ++p) {
        // The snapshot keeps a pass to one cell of growth in each direction; reading the canvas
        // itself would let fresh cells spread on at once.
        scratch = canvas;
        canvas.fill(0);
        for (int k = 0; k < n; ++k)
            for (int l = 0; l < n; ++l)
                if (std::fabs(scratch(l, k)) >= 1e-6f)
                    for (int j = k - 1; j <= k + 1; ++j)
                        for (int i = l - 1; i <= l + 1; ++i)
                            if (i >= 0 && i < n && j >= 0 && j < n)
                                canvas(i, j) = mark;
    }
}

// The strokes with a float canvas, the mended (stable) sort, and the pixel
// skipped where its stroke is not finite.
inline void van_gogh(float_store &data, const bool_store &bk, const bool_store &roi, int L,
                     int type, int locator, int mode, int T0, bool trim, float ratio) {
    // Follows the same steps as the library filter but redraws and rescans the full n x n canvas
    // for every pixel.
    const int D = 2 * (locator / 2) + 1;
    if (D < 3 || D > 99 || L < 0 || T0 < 0)
        return;
    const int nx = data.size[0], ny = data.size[1];
    // For L = 10 and T0 = 6 this gives U = 8, n = 17 and T = 3: a half length of 5 plus three
    // growth passes just fits beside the centre.
    const int U = (L + T0 - 1) / 2 + 1, n = 2 * U + 1, T = T0 / 2;
    const float o = 1.0f / float(L / 2 + 1);
    float_store weight(n, n), canvas(n, n);
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const float a = float(k - U) * o, b = float(l - U) * o;
            // The exponential is taken in double and rounded to float once.
            weight(l, k) = float(std::exp(double(-(a * a) - (b * b))));
        }
    bool_store ex(nx, ny);
    float_store copy(nx, ny), mag(nx, ny), theta(nx, ny);
    int_store thick(nx, ny);
    thick.fill(0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            ex(x, y) = !processed(bk, roi, x, y);
            copy(x, y) = ex(x, y) ? 0.0f : data(x, y);
        }
    plain::gradient_direction_field(copy, mag, theta, float(D), bk, roi);
    // The ranges cover the whole image, so the zeros stored for excluded pixels count towards vmin
    // and vmax.
    float mmin = 1e30f, mmax = -1e30f, vmin = 1e30f, vmax = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (mag(x, y) < mmin)
                mmin = mag(x, y);
            if (mag(x, y) > mmax)
                mmax = mag(x, y);
            if (copy(x, y) < vmin)
                vmin = copy(x, y);
            if (copy(x, y) > vmax)
                vmax = copy(x, y);
        }
    const float R = vmax - vmin;
    if (!(std::fabs(mmax - mmin) > 1e-10))
        return;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (!ex(x, y)) {
                // Growth passes for every processed pixel: T at the lowest magnitude, 0 at the
                // highest. With T = 3 and a relative magnitude of 0.25, 1.5 + 0.5 gives 2.
                const double p = std::trunc(
                    double((1 - std::sqrt((mag(x, y) - mmin) * (1 / (mmax - mmin)))) * float(T)) +
                    0.5);
                thick(x, y) = p > 0 ? int(std::min(p, double(T))) : 0;
            }
    // Refuses NaN and infinity without touching out. The clamp to 1e9 keeps the conversion to int
    // in range, also for huge finite values.
    auto finite_int = [](float v, int &out) {
        if (!std::isfinite(v))
            return false;
        out = int(std::clamp(std::trunc(double(v) + 0.5), -1e9, 1e9));
        return true;
    };
    std::vector<std::pair<float, float>> samples;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (ex(x, y))
                continue;
            const float w = copy(x, y) - vmin;
            // J is worked out in every mode, but mode 1 does not use it and takes L / 2 instead.
            float J =
                mode == -1 ? L * std::sqrt(R - w) / std::sqrt(R) : L * std::sqrt(w) / std::sqrt(R);
            if (J < 3.0001f)
                J = 3.0001f;
            const float I = mode == 1 ? L * 0.5f : J * 0.5f;
            if (!std::isfinite(I) || I < 0.5f)
                continue;
            canvas.fill(0);
            bool ok = true;
            auto cc = [&](int v) { return std::clamp(v, 0, n - 1); };
            if (type == 0) {
                // The value of the mark has no influence on the result, since sampling only asks
                // whether a cell is non-zero.
                canvas(U, U) = 88.0f;
                for (int dir = 0; dir < 2 && ok; ++dir) {
                    float px = float(x), py = float(y);
                    int tx = x, ty = y;
                    for (float rest = I; rest > 0 && ok; rest -= 0.7f) {
                        // tx and ty are the pixel reached by the previous step, already clamped to
                        // the image, so the angle changes along the path.
                        const float t = theta(tx, ty);
                        if (dir == 0) {
                            px = px - 0.7f * std::cos(t);
                            py = py + 0.7f * std::sin(t);
                        } else {
                            px = px + 0.7f * std::cos(t);
                            py = py - 0.7f * std::sin(t);
                        }
                        // The second conversion is not tried once the first fails, and ok then
                        // ends both loops, so a half-updated position is not used.
                        ok = finite_int(px, tx) && finite_int(py, ty);
                        if (ok) {
                            tx = std::clamp(tx, 0, nx - 1);
                            ty = std::clamp(ty, 0, ny - 1);
                            canvas(cc(tx - x + U), cc(ty - y + U)) = 88.0f;
                        }
                    }
                }
            } else if (type == 1) {
                const float t = theta(x, y);
                const float c = I * std::cos(t), s = I * std::sin(t);
                int x1, y1, x2, y2;
                ok = finite_int(x - c, x1) && finite_int(y + s, y1) && finite_int(x + c, x2) &&
                     finite_int(y - s, y2);
                if (ok)
                    draw_line(cc(x1 - x + U), cc(y1 - y + U), cc(x2 - x + U), cc(y2 - y + U),
                              255.0f, canvas);
            }
            if (!ok)
                continue;
            if (thick(x, y) > 0)
                plain::thicken_stroke(canvas, n, thick(x, y));
            samples.clear();
            float sum = 0;
            // Rows outside, columns inside, so samples come in the same order as from the
            // library's canvas. Equal values keep that order in the stable sort, and with it their
            // weights.
            for (int k = 0; k < n; ++k)
                for (int l = 0; l < n; ++l) {
                    const int ix = x - U + l, iy = y - U + k;
                    if (std::fabs(canvas(l, k)) >= 1e-10 && ix >= 0 && ix < nx && iy >= 0 &&
                        iy < ny && !ex(ix, iy)) {
                        samples.push_back({copy(ix, iy), weight(l, k)});
                        sum += copy(ix, iy);
                    }
                }
            const int i = int(samples.size());
            // The plain mean is written first and replaced below when trimming is on. Writing to
            // data here cannot disturb later pixels, which read only copy.
            data(x, y) = i > 0 ? sum / float(i) : copy(x, y);
            if (trim) {
                std::stable_sort(samples.begin(), samples.end(), [](auto &a, auto &b) {
                    return a.first < b.first || (!std::isnan(a.first) && std::isnan(b.first));
                });
                // With ratio 0.8 and 21 samples the product is about 4, so N is 2 and the samples
                // 2 to 18 are averaged with their weights.
                const double t = std::trunc(double((1 - ratio) * float(i - 1)) * 0.5 + 0.5);
                int N = t > 0 ? int(std::min(t, double(i))) : 0;
                if (2 * N >= i)
                    N = (i - 1) / 2;
                if (N < i - N) {
                    float sw = 0, swv = 0;
                    for (int j = N; j <= i - N - 1; ++j) {
                        sw += samples[j].second;
                        swv += samples[j].second * samples[j].first;
                    }
                    data(x, y) = swv / sw;
                } else {
                    // Reached only when no sample was collected; it replaces the weighted
                    // quotient, which would be 0 / 0.
                    data(x, y) = copy(x, y);
                }
            }
        }
}

// Disc ranges by walking the offsets of every pixel.
inline void disc_ranges(const float_store &work, const bool_store &bk, const bool_store &roi, int r,
                        float_store &lo, float_store &hi) {
    const int nx = work.size[0], ny = work.size[1];
    std::vector<int> dx, dy;
    disc_offsets(r, dx, dy);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // These start values survive where no offset hits a processed pixel. Pixels that are
            // excluded themselves also get a range, but retinae reads the ranges at processed
            // pixels only.
            float mn = 1e30f, mx = -1e30f;
            for (std::size_t i = 0; i < dx.size(); ++i) {
                const int px = x + dx[i], py = y + dy[i];
                if (px < 0 || px >= nx || py < 0 || py >= ny || !processed(bk, roi, px, py))
                    continue;
                if (work(px, py) < mn)
                    mn = work(px, py);
                if (work(px, py) > mx)
                    mx = work(px, py);
            }
            lo(x, y) = mn;
            hi(x, y) = mx;
        }
}

inline void retinae(float_store &data, const bool_store &bk, const bool_store &roi, int rs, int rb,
                    float ratio, float value) {
    // The small radius must be below the large one. Otherwise, or when a radius is too large, the
    // data stays as it is.
    if (rs > 48 || rb > 49 || rs >= rb)
        return;
    ratio = std::min(std::max(ratio, 0.01f), 100.0f);
    const int nx = data.size[0], ny = data.size[1];
    float vmin = 1e30f, vmax = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bk, roi, x, y)) {
                if (data(x, y) < vmin)
                    vmin = data(x, y);
                if (data(x, y) > vmax)
                    vmax = data(x, y);
            }
    if (std::fabs(vmax - vmin) < 1e-10)
        return;
    // Starting D at 1 lets excluded pixels pass as positive, so the edge of the mask does not look
    // like a change of sign later on.
    float_store work = morph_test::copy_of(data), g(nx, ny), slo(nx, ny), shi(nx, ny), blo(nx, ny),
                bhi(nx, ny), D(nx, ny);
    g.fill(0);
    D.fill(1.0f);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bk, roi, x, y))
                work(x, y) = (work(x, y) - vmin) * (1 / (vmax - vmin));
    // The direct neighbours weigh the square root of two, the diagonal ones 1.
    const float k = 1.4142135f;
    float G = 0;
    for (int y = 1; y <= ny - 2; ++y)
        for (int x = 1; x <= nx - 2; ++x) {
            if (!processed(bk, roi, x, y))
                continue;
            auto p = [&](int dx, int dy) { return work(x + dx, y + dy); };
            const float gv =
                (k * p(0, -1) + p(-1, -1) + p(1, -1)) - (k * p(0, 1) + p(-1, 1) + p(1, 1));
            const float gh =
                (k * p(1, 0) + p(1, -1) + p(1, 1)) - (k * p(-1, 0) + p(-1, -1) + p(-1, 1));
            g(x, y) = std::sqrt(gv * gv + gh * gh);
            if (g(x, y) > G)
                G = g(x, y);
        }
    // Without an inner row or any gradient there is nothing to divide by; the data has not been
    // changed up to here.
    if (ny < 3 || G < 1e-10)
        return;
    int n = 0;
    float s = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bk, roi, x, y)) {
                g(x, y) = g(x, y) / G;
                s += g(x, y);
                ++n;
            }
    // The gradient limit is the mean of the scaled gradient times ratio. The mean includes border
    // pixels, whose gradient is 0.
    const float t = s * ratio / float(n);
    disc_ranges(work, bk, roi, rs, slo, shi);
    disc_ranges(work, bk, roi, rb, blo, bhi);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bk, roi, x, y)) {
                // From here on g is the distance above the limit, so its sign alone decides in the
                // last loop.
                g(x, y) = g(x, y) - t;
                data(x, y) = 0;
                // Compares how far the large disc reaches above the small one with how far it
                // reaches below. With maxima 0.9 and 0.6 and minima 0.3 and 0.2, D is 0.3 - 0.1 =
                // 0.2; with equal reach it is 0.
                D(x, y) = (bhi(x, y) - shi(x, y)) - (slo(x, y) - blo(x, y));
            }
    // Needs D finished for the whole image, because each pixel looks at its four direct
    // neighbours.
    for (int y = 1; y <= ny - 2; ++y)
        for (int x = 1; x <= nx - 2; ++x) {
            if (!processed(bk, roi, x, y))
                continue;
            // Balanced pixels get twice the value. Where the sign changes, only the positive side
            // is marked, which keeps the contour from being drawn on both sides.
            if (std::fabs(D(x, y)) < 1e-6)
                data(x, y) = 2 * value;
            else if (D(x, y) > 0 &&
                     (D(x - 1, y) < 0 || D(x + 1, y) < 0 || D(x, y - 1) < 0 || D(x, y + 1) < 0))
                data(x, y) = value;
        }
    // Runs last so that it can erase marks in areas where the gradient does not exceed the limit.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bk, roi, x, y) && g(x, y) <= 0)
                data(x, y) = 0;
}

} // namespace plain
