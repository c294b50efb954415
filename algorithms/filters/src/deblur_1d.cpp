/*
 * Undoes a one-directional smear by iterative correction with a fixed asymmetric kernel. Two
 * markers can give the direction: the image is placed on a larger canvas, turned so that the smear
 * runs along the rows, deblurred by deblur_1d_core, and turned back. The core knows nothing of
 * masks, so the caller restores excluded pixels afterwards. A single iteration is a special case
 * that draws the kernel into the image instead of returning the deblurred result.
 */
#include "algorithms/filters/deblur_1d.h"

#include "algorithms/core/correlate_1d.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/scale_rotate.h"
#include "api/number_text.h"
#include "canvas_copy.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// The kernel is an output: its 20 * a + 1 entries receive the normalised weights. Since a divides
// the offset, it must not be 0. Mode 1 corrects by a factor in the Richardson-Lucy manner, other
// modes by a sum, and r scales the correction.
void deblur_1d_core(float_store &data, int a, int iterations, qor::arrayStore<float, 1> &kernel,
                    double r, int mode) {
    const int half = 10 * a, taps = 2 * half + 1;
    algo::detail::require_size(std::size_t(std::max(kernel.size[0], 0)), taps);
    qor::arrayStore<float, 1> k(taps);
    double sum = 0.0;
    std::vector<double> raw(static_cast<std::size_t>(taps));
    for (int g = -half; g <= half; ++g) {
        // The profile has a long tail on the negative side and a steep fall on the positive one.
        // At u = -1 it is about 0.24, at u = 1 about 0.0003, and at 0 exactly 1.
        const double u = double(g) / a;
        const double v = u < 0 ? 0.5 * std::exp(-std::pow(std::fabs(u), 0.6)) + 0.5 / (8 * u * u + 1)
                               : std::exp(-8 * u * u);
        raw[std::size_t(g + half)] = v;
        sum += v;
    }
    for (int t = 0; t < taps; ++t)
        k(t) = float(raw[std::size_t(t)] / sum);

    // The rows are joined end to end in one vector, so the kernel reaches across a row's end into
    // the next row.
    const int nx = data.size[0], ny = data.size[1];
    const int n = nx * ny;
    qor::arrayStore<float, 1> o(n), e(n), m(n), q(n), c(n);
    for (int y = 0; y < ny; ++y)
        std::copy_n(data.row(y), nx, &o(y * nx));
    std::copy_n(&o(0), n, &e(0));
    for (int it = 0; it < iterations; ++it) {
        // m is what the present estimate e would look like when smeared. Its mismatch with the
        // input o goes to q, and Corv1D spreads that over the kernel's width into c. In mode 1,
        // predictions up to 0.001 yield 0 rather than a huge quotient.
        correlate_1d(e, k, m);
        for (int i = 0; i < n; ++i) {
            if (mode == 1)
                q(i) = m(i) > 0.001f ? o(i) / m(i) : 0.0f;
            else
                q(i) = m(i) > -1e9f ? o(i) - m(i) : 0.0f;
        }
        Corv1D(q, k, c);
        // In mode 1 a c of 1 changes nothing, and r = 0.5 halves the step: c = 1.2 gives a factor
        // of 1.1.
        for (int i = 0; i < n; ++i)
            e(i) = mode == 1 ? float((c(i) * r + 1.0 - r) * e(i)) : float(e(i) + c(i) * r);
    }
    for (int y = 0; y < ny; ++y)
        std::copy_n(&e(y * nx), nx, data.row(y));
    for (int t = 0; t < taps; ++t)
        kernel(t) = k(t);
}

algo::detail::deblur_canvas algo::detail::deblur_canvas_for(int nx, int ny, float phi) {
    // The sides are those of the box around the turned image. A 100 x 50 image at a quarter turn
    // gives 51 x 101, then 52 x 102 for parity, and finally 100 x 102 with offsets 0 and 26.
    const float cs = std::fabs(std::cos(phi)), sn = std::fabs(std::sin(phi));
    int pw = int(sn * float(ny) + cs * float(nx) + 0.5f) + 1;
    int oh = int(cs * float(ny) + sn * float(nx) + 0.5f) + 1;
    // An even difference makes the margins on both sides equal, so the image's centre is also the
    // canvas's centre.
    if ((pw - nx) % 2)
        ++pw;
    if ((oh - ny) % 2)
        ++oh;
    // A thin image turned by a steep angle can give a side shorter than the
    // image's own: the canvas always holds the whole image.
    pw = std::max(pw, nx);
    oh = std::max(oh, ny);
    return {pw, oh, (pw - nx) / 2, (oh - ny) / 2};
}

namespace {

double canvas_mean(const float_store &s) {
    double sum = 0.0;
    for (int y = 0; y < s.size[1]; ++y) {
        const float *row = s.row(y);
        for (int x = 0; x < s.size[0]; ++x)
            sum += row[x];
    }
    return sum / (double(s.size[0]) * double(s.size[1]));
}

// The kernel as two pictures centred on column c and row ny / 2, written only
// where they fall inside the image.
void draw_kernel(float_store &data, const qor::arrayStore<float, 1> &k, int half, float lo,
                 float hi, int c) {
    const int nx = data.size[0], ny = data.size[1], cy = ny / 2;
    float kmax = k(0);
    for (int t = 1; t < 2 * half + 1; ++t)
        kmax = std::max(kmax, k(t));
    // Maps a weight of 0 to lo and the kernel's peak to hi.
    auto level = [&](int t) { return k(t) * (hi - lo) / kmax + lo; };
    auto put = [&](int x, int y, float v) {
        if (x >= 0 && x < nx && y >= 0 && y < ny)
            data(x, y) = v;
    };
    // The kernel is drawn mirrored, with its centre entry on column c. The upper picture shows one
    // entry per column; the lower one takes every second entry and leaves the columns between them
    // untouched.
    for (int y = cy - half / 2; y < cy; ++y)
        for (int j = 0; j < 2 * half; ++j)
            put(c - half + j, y, level(2 * half - j));
    for (int y = cy; y < cy + half / 2; ++y)
        for (int j = 0; j < half; ++j)
            put(c - half + 2 * j, y, level(2 * half - 2 * j));
}

} // namespace

void deblur_1d(float_store &data, bool_store &bkgr, bool_store &roi,
               const qor::markersArray &markers, int smear, int iterations) {
    algo::detail::require_masks(data, bkgr, roi);
    if (smear < 1)
        return;
    const int half = 10 * smear;
    const bool turn = markers.size() == 2;
    float phi = 0.0f;
    if (turn) {
        const int i1 = markers.index_of(1, false), i2 = markers.index_of(2, false);
        if (i1 < 0 || i2 < 0)
            return;
        const ::marker &m1 = markers.markers[std::size_t(i1)], &m2 = markers.markers[std::size_t(i2)];
        if (!std::isfinite(m1.x) || !std::isfinite(m1.y) || !std::isfinite(m2.x) ||
            !std::isfinite(m2.y))
            return;
        const float dx = float(m2.x) - float(m1.x), dy = float(m2.y) - float(m1.y);
        // Markers closer than this give no usable direction, and the image stays unchanged.
        if (!(std::sqrt(dx * dx + dy * dy) >= 0.01f))
            return;
        const float t = float(std::atan2(dy, dx));
        // Adding or taking half a turn gives the direction from marker 2 to marker 1, kept within
        // -pi .. pi. The sign matters because the kernel is not symmetric.
        phi = t >= 0 ? t - 3.1415927f : t + 3.1415927f;
    }
    const double degrees = turn ? phi * 180 / 3.1415927410125732 : 0.0;
    const int nx = data.size[0], ny = data.size[1];
    const algo::detail::deblur_canvas g =
        turn ? algo::detail::deblur_canvas_for(nx, ny, phi) : algo::detail::deblur_canvas{nx + 2, ny + 2, 1, 1};

    // Only the kernel pictures need this range; it comes from a blurred copy, so single extreme
    // pixels count less.
    float lo = 0.0f, hi = 0.0f;
    if (iterations == 1 && nx > 0 && ny > 0) {
        float_store view;
        view = data;
        gauss_filter(view, bkgr, roi, 1, 31.0f);
        lo = hi = view(0, 0);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                lo = std::min(lo, view(x, y));
                hi = std::max(hi, view(x, y));
            }
    }
    algo::detail::image_canvas work(data, bkgr, roi, g.nx, g.ny, g.ox, g.oy, true);
    float_store &canvas = work.data;
    bool_store &cb = work.bkgr, &cr = work.roi;
    // Taken before the turn, so the later comparison covers both rotations as well as the
    // deblurring.
    const double before = canvas_mean(canvas);
    qor::markersArray none;
    if (turn)
        scale_rotate_shift(canvas, cb, cr, none, 1.0f, 1.0f, float(-degrees), 0.0f, 0.0f, 1);
    // Copied after the turn and before the core overwrites the canvas, so excluded pixels are
    // restored in the same orientation. Margin pixels have ROI true and background false, so
    // unless the turn changes that they keep their deblurred values.
    float_store kept;
    kept = canvas;
    qor::arrayStore<float, 1> kernel(2 * half + 1);
    deblur_1d_core(canvas, smear, iterations, kernel, 1.0, 1);
    for (int y = 0; y < g.ny; ++y) {
        const bool *b = cb.row(y), *r = cr.row(y);
        const float *k = kept.row(y);
        float *c = canvas.row(y);
        for (int x = 0; x < g.nx; ++x)
            if (b[x] || !r[x])
                c[x] = k[x];
    }
    if (turn) {
        none.clear();
        scale_rotate_shift(canvas, cb, cr, none, 1.0f, 1.0f, float(degrees), 0.0f, 0.0f, 1);
    }
    // The masks come back from the canvas along with the image. With means near 100 a report needs
    // a difference above about 0.002.
    if (iterations >= 2) {
        algo::detail::take_from_canvas(data, bkgr, roi, canvas, cb, cr, g.ox, g.oy);
        const double after = canvas_mean(canvas);
        if (std::fabs(after - before) > 1e-5 * std::fabs(after + before))
            algo::report_always("Mean before " + to_string<double>(before) + " , after " +
                                to_string<double>(after));
    } else if (iterations == 1) {
        // Here the image keeps its own pixels except under the two pictures; parts beyond its
        // edges are dropped by put. With iterations below 1 nothing is written back at all.
        draw_kernel(data, kernel, half, lo, hi, 610);
        draw_kernel(data, kernel, half, lo, hi, 261);
    }
}
