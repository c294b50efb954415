/*
 * Measures how far small square windows of one image are shifted in another. A cell_aligner
 * correlates the cell around each grid point, refines the peak by centroid or by an optical-flow
 * fit, and assembles the shifts into a field that is then cleaned and smoothed. The free functions
 * run single window pairs through a correlator, and block_correlation_map tiles an image with the
 * resulting surfaces. Windows, surface and correlator stores are reused from call to call, so one
 * aligner serves one measurement at a time and results must be read before the next load.
 */
#include "fenwa/cell_aligner.h"

#include "algorithms/core/progress.h"
#include "api/generic_error.h"
#include "fenwa/field_ops.h"
#include "fenwa/lsq_fit.h"

#include <cmath>

namespace fenwa {

namespace {

// Mean and population deviation over the taken pixels; false for no pixel.
struct taken_sums {
    long n = 0;
    double sum = 0, squares = 0;
};

// Copies the w x h window centred on (x, y) and adds its active pixels to s. Other pixels are
// written as 0 and left out of the sums. The centre lands on index w / 2: a width of 64 takes
// offsets -32 to 31. False means that no pixel was active, so no mean can be formed.
bool window_from(const bitmap &b, int x, int y, int w, int h, float_store &out, taken_sums &s) {
    const int hw = w / 2, hh = h / 2;
    for (int k = -hh; k < h - hh; ++k)
        for (int m = -hw; m < w - hw; ++m) {
            float v = 0.0f;
            if (b.active(x + m, y + k)) {
                v = b.values(x + m, y + k);
                ++s.n;
                s.sum += v;
                s.squares += double(v) * v;
            }
            out(m + hw, k + hh) = v;
        }
    return s.n > 0;
}

// Brings the window to mean 0 and deviation 1; values 2 and 4 have mean 3 and deviation 1 and
// become -1 and 1. The caller must have checked that s.n is above zero.
bool normalise_window(float_store &win, const taken_sums &s) {
    const double m = s.sum / double(s.n);
    const double d = std::sqrt(s.squares / double(s.n) - m * m);
    // Written as a negation so that NaN fails too: rounding can push the variance of a flat window
    // slightly below zero, and its root is then not a number.
    if (!(d >= flat_limit))
        return false;
    for (std::uint64_t k = 0; k < win.count; ++k)
        win.data[k] = float((double(win.data[k]) - m) / d);
    return true;
}

} // namespace

void optical_flow_fit::build(int width, int height) {
    w = width;
    h = height;
    // Room for the interior pixels, 62 x 62 = 3844 for a 64-pixel cell, so that the lists need not
    // grow while cells are processed.
    const std::size_t inner = std::size_t(std::max(0, (w - 2) * (h - 2)));
    differences.clear();
    gradients.clear();
    differences.reserve(inner);
    gradients.reserve(inner);
    coefficients.assign(3, 0.0);
    reference_window.resize(w, h);
    distorted_window.resize(w, h);
}

bool optical_flow_fit::load_cell(const bitmap &reference, const bitmap &distorted, int x, int y,
                                 int dx, int dy) {
    const int hw = w / 2, hh = h / 2;
    // Only the reference window must lie wholly inside the image; the distorted one is shifted by
    // (dx, dy) and may reach past the edge.
    if (x < hw || y < hh || x >= reference.nx() - hw || y >= reference.ny() - hh)
        return false;
    taken_sums r, d;
    const bool got_r = window_from(reference, x, y, w, h, reference_window, r);
    const bool got_d = window_from(distorted, x + dx, y + dy, w, h, distorted_window, d);
    if (!got_r || !got_d)
        return false;
    // Both windows are normalised so that a difference in brightness or contrast is not taken for
    // motion. A flat window fails.
    return normalise_window(reference_window, r) && normalise_window(distorted_window, d);
}

// Fits the difference D - R as c0 + c1 gx + c2 gy over the interior pixels; c0 takes up a constant
// offset. It works on the windows left by the last load_cell, and on failure both outputs are 0.
bool optical_flow_fit::estimate(float &c1, float &c2) {
    c1 = c2 = 0.0f;
    if (h <= 2)
        return false;
    differences.clear();
    gradients.clear();
    const float_store &R = reference_window;
    const float_store &D = distorted_window;
    for (int r = 1; r <= h - 2; ++r)
        for (int c = 1; c <= w - 2; ++c) {
            const double t = double(D(c, r)) - R(c, r);
            // Central differences averaged over three rows: a ramp rising by s per pixel gives 3 *
            // 2s / 6 = s. The outermost pixels lack neighbours, hence the loops from 1 to size -
            // 2.
            const double gx = (double(R(c + 1, r - 1)) + R(c + 1, r) + R(c + 1, r + 1) -
                               R(c - 1, r - 1) - R(c - 1, r) - R(c - 1, r + 1)) /
                              6.0;
            const double gy = (double(R(c - 1, r + 1)) + R(c, r + 1) + R(c + 1, r + 1) -
                               R(c - 1, r - 1) - R(c, r - 1) - R(c + 1, r - 1)) /
                              6.0;
            // The linear model holds for small shifts only, so pixels whose difference alone would
            // mean a move of 2 pixels or more are dropped: t = 0.9 with gx = 0.3 suggests 3.
            // Nearly zero gradients are exempt from this test, which also avoids the division.
            if ((std::fabs(gx) > flat_limit && std::fabs(t / gx) >= 2) ||
                (std::fabs(gy) > flat_limit && std::fabs(t / gy) >= 2))
                continue;
            gradients.emplace_back(gx, gy);
            differences.push_back(t);
        }
    // Three coefficients need more than three samples to be more than an exact interpolation.
    if (differences.size() < 4)
        return false;
    if (!gradient_fit(3).fit(gradients, differences, coefficients))
        return false;
    c1 = float(coefficients[1]);
    c2 = float(coefficients[2]);
    return true;
}

cell_aligner::cell_aligner(int nx_, int ny_, int cell_, int step_)
    : nx(nx_), ny(ny_), cell(cell_), step(step_) {
    allocate();
}

// All buffers take their size from cell, so this must run again if cell changes.
void cell_aligner::allocate() {
    window1.resize(cell, cell);
    window2.resize(cell, cell);
    surface.resize(cell, cell);
    correlator.resize(cell, cell);
    flow.build(cell, cell);
}

// Finds the whole-pixel peak first and then refines it. The surface centre, cell / 2, stands for
// no shift: in a 64-pixel cell a peak at column 35 means 3 pixels. On false, dx and dy are not
// set.
bool cell_aligner::measure_cell(const bitmap &reference, const bitmap &distorted, int x, int y,
                                double &dx, double &dy, bool high_pass, bool phase,
                                bool optical_flow) {
    if (!correlator.load_cell(reference, distorted, x, y, 0, 0))
        return false;
    if (phase)
        correlator.taper_cells();
    correlator.correlate(high_pass ? 2 : 0, phase, phase ? cell_whitening_floor : 0.0);
    int px = 0, py = 0;
    if (!correlator.find_peak(px, py))
        return false;
    const int half = cell / 2;
    if (optical_flow) {
        // The flow windows are loaded with the whole-pixel shift already applied, so the fit sees
        // only the fraction. With dx0 = 3 and c1 = -0.25 the result is 3.25.
        const int dx0 = px - half, dy0 = py - half;
        float c1 = 0, c2 = 0;
        if (!flow.load_cell(reference, distorted, x, y, dx0, dy0) || !flow.estimate(c1, c2))
            return false;
        // D - R ~ -e . grad R: the residual shift is minus the fitted coefficients.
        dx = double(dx0) - c1;
        dy = double(dy0) - c2;
        return true;
    }
    double s = 0, sx = 0, sy = 0;
    // Centroid of the correlation values in the 7 x 7 block around the peak, clipped at the
    // surface's edge. Weights 1, 2, 2 at columns 34, 35, 36 give 35.2, that is a shift of 3.2 in a
    // 64-pixel cell.
    for (int b = -3; b <= 3; ++b)
        for (int a = -3; a <= 3; ++a) {
            const int col = px + a, row = py + b;
            if (col < 0 || col >= cell || row < 0 || row >= cell)
                continue;
            const float v = correlator.surface(col, row);
            s += v;
            sx += float(col) * v;
            sy += float(row) * v;
        }
    dx = sx / s - half;
    dy = sy / s - half;
    return true;
}

void cell_aligner::measure_field(const bitmap &reference, const bitmap &distorted,
                                 masked_vector_map &field, bool high_pass, bool phase,
                                 bool optical_flow, bool reject_outliers) {
    // One cell more than the whole steps that fit: 1000 pixels with step 16 give 63 columns, the
    // last at x = 992. At 1024 pixels there are 65, and the last is never measured and stays
    // invalid.
    const int gx = nx / step + 1, gy = ny / step + 1;
    masked_vector_map work(gx, gy);
    work.values.fill(vec2(0.0f));
    work.background.fill(false);
    field.reshape(gx, gy);
    field.values.fill(vec2(0.0f));
    // Cells start invalid and become valid only through a successful measurement.
    field.background.fill(true);
    algo::library_progress bar(algo::filter_bar_box);
    for (int y = 0; y < ny; y += step) {
        for (int x = 0; x < nx; x += step) {
            double dx = 0, dy = 0;
            if (measure_cell(reference, distorted, x, y, dx, dy, high_pass, phase, optical_flow)) {
                field.values(x / step, y / step) = vec2(float(dx), float(dy));
                field.background(x / step, y / step) = false;
            }
        }
        bar.set_done(y / step + 1, (ny + step - 1) / step);
    }
    // Outliers go before the smoothing, or they would spread into the 5 x 5 means of their
    // neighbours.
    if (reject_outliers)
        reject_field_outliers(*this, field);
    // The smoothing uses cells valid in both maps, so work needs the mask as it stands after the
    // rejection. A second map is used because the means must come from unsmoothed values.
    work.background = field.background;
    smooth_field_limited(*this, field, work);
    field.values = work.values;
    field.background = work.background;
}

// Fills both windows with raw values, even when the first turns out empty, and succeeds only if
// each has an active pixel.
bool cell_aligner::fill_windows(const float_store &v1, const qor::arrayStore<bool, 2> &m1,
                                const float_store &v2, const qor::arrayStore<bool, 2> &m2, int x,
                                int y, int dx, int dy) {
    const bitmap b1(v1, m1), b2(v2, m2);
    taken_sums s1, s2;
    const bool got1 = window_from(b1, x, y, cell, cell, window1, s1);
    const bool got2 = window_from(b2, x + dx, y + dy, cell, cell, window2, s2);
    return got1 && got2;
}

bool cell_aligner::load_windows(const bitmap &b1, const bitmap &b2, int x, int y, int dx, int dy) {
    const int half = cell / 2;
    // Keeps the first window inside the image. load_windows_equalised has no such test, which lets
    // it take tiles that overhang the border.
    if (x < half || y < half || x >= nx - half || y >= ny - half)
        return false;
    return fill_windows(b1.values, b1.background, b2.values, b2.background, x, y, dx, dy);
}

bool cell_aligner::load_windows_equalised(const float_store &v1, const qor::arrayStore<bool, 2> &m1,
                                          const float_store &v2, const qor::arrayStore<bool, 2> &m2,
                                          int x, int y, int dx, int dy) {
    if (!fill_windows(v1, m1, v2, m2, x, y, dx, dy))
        return false;
    double s1 = 0, s2 = 0;
    for (std::uint64_t k = 0; k < window1.count; ++k) {
        s1 += window1.data[k];
        s2 += window2.data[k];
    }
    // The means run over the whole window, including the zeros that stand in for inactive pixels.
    const double mean1 = s1 / double(window1.count), mean2 = s2 / double(window2.count);
    // Scales window 1 to the mean of window 2: means of 50 and 100 double it. Means near or below
    // zero give no usable ratio, so the windows then stay as they are and the call still succeeds.
    if (mean1 > flat_limit && mean2 > flat_limit) {
        const double r = mean2 / mean1;
        if (std::fabs(std::fabs(r) - 1.0) > 1e-4)
            for (std::uint64_t k = 0; k < window1.count; ++k)
                window1.data[k] = float(window1.data[k] * r);
    }
    return true;
}

// Measures the shift between a window around pa in a and one around pb in b. Only two empty
// windows are refused at the start. dx and dy stay 0 unless the call succeeds, and low_width acts
// merely as a switch: any nonzero value selects the same high-pass.
bool cell_aligner::measure_window_pair(const bitmap &a, const bitmap &b, qor::idx<2, int> pa,
                                       qor::idx<2, int> pb, int c, double threshold, int low_width,
                                       bool phase, double &dx, double &dy) {
    dx = dy = 0;
    taken_sums s1, s2;
    const bool got1 = window_from(a, pa[0], pa[1], cell, cell, window1, s1);
    const bool got2 = window_from(b, pb[0], pb[1], cell, cell, window2, s2);
    if (!got1 && !got2)
        return false;
    if (phase)
        phase_surface_high_pass(correlator, surface, window1, window2, low_width != 0);
    else
        correlation_surface(correlator, surface, window1, window2, low_width != 0, true);
    float hi = -100000.0f, lo = 100000.0f;
    int px = 0, py = 0;
    for (int i = 0; i < cell; ++i)
        for (int j = 0; j < cell; ++j) {
            const float v = surface(j, i);
            if (v > hi) {
                hi = v;
                px = j;
                py = i;
            }
            lo = std::min(lo, v);
        }
    // The peak must stand out from the lowest value by more than the threshold. A surface of NaN
    // leaves hi at -100000 and lo at 100000 and so fails for any ordinary threshold.
    if (!(double(hi) - lo > threshold))
        return false;
    double s = 0, sx = 0, sy = 0;
    for (int r = py - c; r <= py + c; ++r)
        for (int q = px - c; q <= px + c; ++q)
            if (surface.inside(q, r)) {
                s += surface(q, r);
                sx += double(q) * surface(q, r);
                sy += double(r) * surface(q, r);
            }
    const int half = cell / 2;
    const double ox = sx / s - half, oy = sy / s - half;
    // Weights that nearly cancel can throw the centroid far outside the window or make it NaN; the
    // negated test refuses both.
    if (!(std::fabs(ox) < half && std::fabs(oy) < half))
        return false;
    dx = ox;
    dy = oy;
    return true;
}

// Overwrites both stores of the correlator, so nothing loaded earlier survives. The surface is a
// copy that later correlations leave alone.
void correlation_surface(fft_correlator &c, float_store &surface, const float_store &a,
                         const float_store &b, bool high_pass, bool normalise) {
    c.load_window(c.store_a, a, 0, 0, normalise);
    c.load_window(c.store_b, b, 0, 0, normalise);
    c.correlate_plain(high_pass ? 2 : 0);
    c.extract_surface(surface);
}

void phase_surface(fft_correlator &c, float_store &surface, const float_store &a,
                   const float_store &b, int low_width) {
    c.load_window(c.store_a, a, 0, 0, false);
    c.load_window(c.store_b, b, 0, 0, false);
    c.correlate_phase(low_width);
    c.extract_surface(surface);
}

void phase_surface_high_pass(fft_correlator &c, float_store &surface, const float_store &a,
                             const float_store &b, bool high_pass) {
    phase_surface(c, surface, a, b, high_pass ? 2 : 0);
}

// Leaves the result inside the correlator; the caller has to extract the surface or look for the
// peak before the next load.
void correlate_loaded_windows(fft_correlator &c, const float_store &a, const float_store &b,
                              bool normalise, int low_width, bool phase) {
    c.load_window(c.store_a, a, 0, 0, normalise);
    c.load_window(c.store_b, b, 0, 0, normalise);
    c.correlate(low_width, phase);
}

bool correlate_masked_windows(fft_correlator &c, const float_store &a,
                              const qor::arrayStore<bool, 2> &ma, const float_store &b,
                              const qor::arrayStore<bool, 2> &mb, int x0, int y0, bool normalise,
                              int low_width, bool phase) {
    // Stops at the first window that cannot be loaded, without correlating, so the stores may then
    // hold a mix of new and old data.
    if (!c.load_masked_window(c.store_a, a, ma, x0, y0, normalise) ||
        !c.load_masked_window(c.store_b, b, mb, x0, y0, normalise))
        return false;
    return c.correlate(low_width, phase);
}

// Replaces each block x block tile of image1 by the correlation surface of that tile with the same
// tile of image2. Tiles that cannot be loaded become 0 and background.
void block_correlation_map(bitmap &image1, bitmap &image2, int block, float level,
                           bool high_pass, bool phase) {
    const int nx = image1.nx(), ny = image1.ny();
    if (image2.nx() != nx || image2.ny() != ny || image1.background.size[0] != nx ||
        image1.background.size[1] != ny || image2.background.size[0] != nx ||
        image2.background.size[1] != ny)
        qor::raise<qor::IndexError>("block_correlation_map", 1);
    // A block below 1 would keep the tile loops from advancing.
    if (block < 1)
        qor::raise<qor::AlgoError>("block_correlation_map", 2);
    // Changes the masks of both arguments, not of copies, so the caller's image2 keeps the added
    // background.
    for (bitmap *b : {&image1, &image2})
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (b->values(x, y) <= level)
                    b->background(x, y) = true;
    cell_aligner al(nx, ny, block, block);
    const int half = block / 2;
    // Tiles are read before any is written: image 1 is also the output.
    const bitmap source(image1.values, image1.background, true);
    for (int y0 = 0; y0 < ny; y0 += block)
        for (int x0 = 0; x0 < nx; x0 += block) {
            // Centring at x0 + half makes the window cover exactly x0 to x0 + block - 1, for odd
            // and even blocks alike.
            const bool got = al.load_windows_equalised(source.values, source.background,
                                                       image2.values, image2.background,
                                                       x0 + half, y0 + half, 0, 0);
            if (got) {
                if (phase)
                    phase_surface_high_pass(al.correlator, al.surface, al.window1, al.window2,
                                            high_pass);
                else
                    correlation_surface(al.correlator, al.surface, al.window1, al.window2,
                                        high_pass, true);
            }
            // Tiles at the right and lower border are cut: with 1000 columns and blocks of 64 the
            // last tile starts at 960 and writes 40 columns of its surface.
            for (int i = 0; i < block && y0 + i < ny; ++i)
                for (int j = 0; j < block && x0 + j < nx; ++j) {
                    image1.values(x0 + j, y0 + i) = got ? al.surface(j, i) : 0.0f;
                    image1.background(x0 + j, y0 + i) = !got;
                }
        }
}

} // namespace fenwa
