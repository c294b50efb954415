/*
 * Fills an image_stats record with figures for the whole image and for its active pixels, those
 * algo::processed accepts from the two masks. A first pass finds extremes, sums and counts; a
 * second needs the means and maximum from it to get deviations and 256 grey levels. The mode then
 * decides what follows: detrended figures for 0 and 2, histogram figures for 1 and 2, and
 * thresholds, class means, scatter, texture and plane fits for 1 alone. Thresholds and means found
 * in grey levels are multiplied by q, the width of one level, to return to image units.
 */
#include "algorithms/core/image_stats.h"

#include "algorithms/core/entropy_thresholds.h"
#include "algorithms/core/histogram_measures.h"
#include "algorithms/core/plane_fit.h"
#include "algorithms/core/scalar_helpers.h"
#include "count_check.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Running extremes with their positions; minima start at 1e30, maxima at
// -1e30, and only a strictly better value moves them.
struct extremes {
    float min = 1e30f, max = -1e30f;
    int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    void put(float &lo, std::int32_t &lo_x, std::int32_t &lo_y, float &hi, std::int32_t &hi_x,
             std::int32_t &hi_y) const {
        lo = min;
        lo_x = min_x;
        lo_y = min_y;
        hi = max;
        hi_x = max_x;
        hi_y = max_y;
    }
    // Callers scan row by row, so among equal values the one with the lowest y, then the lowest x,
    // keeps the position. A NaN fails both comparisons and moves nothing.
    void add(float v, int x, int y) {
        if (v < min) {
            min = v;
            min_x = x;
            min_y = y;
        }
        if (v > max) {
            max = v;
            max_x = x;
            max_y = y;
        }
    }
};

// Extremes, mean and deviation of values without their plane, in single
// precision: the detrended images of the statistics.
struct detrended {
    extremes e;
    float mean = 0, deviation = 0;
    bool any = false;
};

// Subtracts the plane ao + ax * x + ay * y from the pixels that take accepts. The first pass gets
// extremes and mean, the second the deviation about that mean, so take must give the same answers
// both times. The deviation divides by n, not n - 1.
template <class Take>
detrended detrend(const float_store &data, float ao, float ax, float ay, Take take) {
    const int nx = data.size[0], ny = data.size[1];
    auto value = [&](float v, int x, int y) { return v - ((float(x) * ax + ao) + float(y) * ay); };
    detrended r;
    float sum = 0;
    std::int64_t n = 0;
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (take(x, y)) {
                const float v = value(d[x], x, y);
                r.e.add(v, x, y);
                sum += v;
                ++n;
            }
    }
    // With no pixel taken the extremes are still at their 1e30 starting values, so a caller must
    // replace them before storing them.
    if (n == 0)
        return r;
    r.any = true;
    r.mean = sum / float(n);
    float s2 = 0;
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (take(x, y)) {
                const float a = std::fabs(value(d[x], x, y) - r.mean);
                s2 += a * a;
            }
    }
    r.deviation = std::sqrt(s2 / float(n));
    return r;
}

struct histogram_figures {
    float entropy = 0, energy = 0, gain = 0;
};

// p: the bins as shares; the gain needs the non-zero bins to sum above floor.
histogram_figures figures(const float *p, float floor) {
    histogram_figures f;
    float top = 0, nonzero = 0;
    for (int k = 0; k < 256; ++k) {
        // Empty bins are skipped because the logarithm of 0 is not finite; their share of the
        // entropy is 0.
        if (p[k] != 0) {
            f.entropy -= p[k] * log2_float(p[k]);
            nonzero += p[k];
        }
        f.energy += p[k] * p[k];
        if (p[k] > top)
            top = p[k];
    }
    // The gain compares the fullest bin with an even spread. A flat histogram, 1/256 in each bin,
    // gives gain 1, entropy 8 and energy 1/256; a single filled bin gives gain 256, entropy 0 and
    // energy 1.
    f.gain = nonzero > floor ? 256.0f * top / nonzero : 0.0f;
    return f;
}

// Least and greatest scatter of the lines with more than two active values.
struct scatter_range {
    float least = 1e30f, greatest = -1e30f;
    void add(float s) {
        if (s < least)
            least = s;
        if (s > greatest)
            greatest = s;
    }
    void result(float &lo, float &hi) const {
        // If no line was added, greatest is still below least, and both results become 0 instead
        // of the starting values.
        const bool any = greatest >= least;
        lo = any ? least : 0.0f;
        hi = any ? greatest : 0.0f;
    }
};

} // namespace

image_stats &clear_image_stats(image_stats &stats) {
    std::memset(&stats, 0, sizeof stats);
    return stats;
}

// Only the fields that belong to the mode are written; the others keep what the caller left in
// them, so a record should go through clear_image_stats before it is first used. A mode other than
// 0, 1 or 2 yields just the first-pass figures and the two deviations.
void image_summary_statistics(const float_store &data, const bool_store &bkgr,
                              const bool_store &roi, image_stats &stats, int mode) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const std::int64_t count = std::int64_t(nx) * ny;
    auto active = [&](int x, int y) { return algo::processed(bkgr(x, y), roi(x, y)); };
    auto percent = [&](std::int64_t n) {
        return count > 0 ? 100.0f * float(n) / float(count) : 0.0f;
    };
    stats.nx = nx;
    stats.ny = ny;
    stats.mode = mode;

    // First pass: extremes, sums, counts.
    extremes whole, act;
    // The same values are summed twice: the float sum feeds stats.sum and the saturation, the
    // double sum feeds the mean. On large images stats.sum / count can therefore differ slightly
    // from stats.mean.
    float fsum = 0;
    double dsum = 0, adsum = 0;
    std::int64_t acount = 0, zeros = 0;
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        for (int x = 0; x < nx; ++x) {
            const float v = d[x];
            // The limit is 1e-6 as a float, so a pixel of 1e-6 is no zero pixel.
            if (std::fabs(double(v)) < double(1e-6f))
                ++zeros;
            whole.add(v, x, y);
            fsum += v;
            dsum += v;
            if (algo::processed(b[x], r[x])) {
                act.add(v, x, y);
                adsum += v;
                ++acount;
            }
        }
    }
    // Without active pixels the extremes are set to 0 at position (0, 0), so that the 1e30
    // starting values are not reported.
    if (acount == 0)
        act = extremes{0, 0};
    // One grey level in image units. A maximum of 511.98 gives q = 2, so a value of 100 becomes
    // 50.5 and lands in level 50, while the maximum becomes 256.49 and is clamped to 255.
    const float q = whole.max / 255.99f;
    const float mean = count > 0 ? float(dsum / double(count)) : 0.0f;
    const float amean = acount > 0 ? float(adsum / double(acount)) : 0.0f;
    stats.sum = fsum;
    // The mean as a percentage of the maximum: pixels 1, 2, 3 and 4 give 100 * 10 / (4 * 4) =
    // 62.5.
    stats.saturation = whole.max > 1e-10f ? 100.0f * fsum / (float(count) * whole.max) : 0.0f;
    whole.put(stats.min, stats.min_x, stats.min_y, stats.max, stats.max_x, stats.max_y);
    stats.mean = mean;
    const float spread = whole.max - whole.min;
    // A nearly flat image would divide by a spread close to 0, so its gain is reported as 0.
    stats.linear_gain = spread > 0.001f ? whole.max / spread : 0.0f;
    stats.active_percent = percent(acount);
    act.put(stats.active_min, stats.active_min_x, stats.active_min_y, stats.active_max,
            stats.active_max_x, stats.active_max_y);
    stats.active_mean = amean;
    const float aspread = act.max - act.min;
    stats.active_linear_gain = aspread > 0.001f ? whole.max / aspread : 0.0f;
    stats.pixel_count = std::int32_t(count);
    stats.active_count = std::int32_t(acount);
    stats.active_share = stats.active_percent;
    stats.zero_count = std::int32_t(zeros);
    stats.zero_percent = percent(zeros);

    // Second pass: deviations, grey levels and their histograms.
    const bool histograms = mode == 1 || mode == 2;
    int_store levels;
    // The level image is only read by the mode 1 steps after the early return; mode 2 needs no
    // more than the histograms.
    if (mode == 1)
        levels.resize(nx, ny);
    std::int64_t hist[256] = {}, ahist[256] = {};
    double dev = 0, adev = 0;
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        for (int x = 0; x < nx; ++x) {
            const float v = d[x];
            const float a = std::fabs(v - mean);
            dev += double(a) * double(a);
            const float t = v / q + 0.5f;
            int level = 0; // also for quotients that are no 32-bit integer
            // An all-zero image has q = 0, and 0 / 0 is NaN. NaN fails this test and stays in
            // level 0; without the test it would pass both clamps and reach int(l), which is
            // undefined.
            if (t >= -2147483648.0f && t < 2147483648.0f) {
                const float l = std::trunc(t);
                level = l < 0 ? 0 : l > 255 ? 255 : int(l);
            }
            const bool on = algo::processed(b[x], r[x]);
            if (on) {
                const float c = std::fabs(v - amean);
                adev += double(c) * double(c);
            }
            if (histograms) {
                ++hist[level];
                if (on)
                    ++ahist[level];
            }
            if (mode == 1)
                levels(x, y) = level;
        }
    }
    stats.deviation = count > 0 ? float(std::sqrt(dev / double(count))) : 0.0f;
    stats.active_deviation = acount > 0 ? float(std::sqrt(adev / double(acount))) : 0.0f;

    // Without the trend: the planes through every pixel and the active ones.
    if (mode == 0 || mode == 2) {
        // Mode 0 skips the whole-image fit and leaves its detrended fields as they were; the
        // active ones are filled in both modes.
        if (mode == 2) {
            float ao, ax, ay, rms;
            plane_fit(data, bkgr, roi, nx, ny, 1, ao, ax, ay, rms);
            const detrended w = detrend(data, ao, ax, ay, [](int, int) { return true; });
            w.e.put(stats.detrended_min, stats.detrended_min_x, stats.detrended_min_y,
                    stats.detrended_max, stats.detrended_max_x, stats.detrended_max_y);
            stats.detrended_mean = w.mean;
            stats.detrended_deviation = w.deviation;
        }
        detrended a;
        // With nothing active there is no plane to fit, and zeros replace the starting extremes
        // before they are stored.
        if (acount > 0) {
            float ao, ax, ay, rms;
            plane_fit(data, bkgr, roi, nx, ny, 0, ao, ax, ay, rms);
            a = detrend(data, ao, ax, ay, active);
        } else {
            a.e = extremes{0, 0};
        }
        a.e.put(stats.detrended_active_min, stats.detrended_active_min_x,
                stats.detrended_active_min_y, stats.detrended_active_max,
                stats.detrended_active_max_x, stats.detrended_active_max_y);
        stats.detrended_active_mean = a.mean;
        stats.detrended_active_deviation = a.deviation;
    }

    if (histograms) {
        float p[256], ap[256];
        for (int k = 0; k < 256; ++k) {
            p[k] = count > 0 ? float(hist[k]) / float(count) : 0.0f;
            ap[k] = acount > 0 ? float(ahist[k]) / float(acount) : 0.0f;
        }
        // The shares of a non-empty set sum to about 1, well above either floor, so the floors
        // catch the empty set, whose gain becomes 0.
        const histogram_figures w = figures(p, 1e-4f), a = figures(ap, 0.001f);
        stats.entropy = w.entropy;
        stats.energy = w.energy;
        stats.pdf_gain = w.gain;
        stats.active_entropy = a.entropy;
        stats.active_energy = a.energy;
        stats.active_pdf_gain = a.gain;
        entropy_thresholds(data, stats.entropy_threshold, stats.equal_entropy_threshold);
        float mu = 0;
        for (int k = 0; k < 256; ++k)
            mu += float(k) * p[k];
        // Central moments of the histogram about mu, in units of grey levels.
        float m2 = 0, m3 = 0, m4 = 0;
        for (int k = 0; k < 256; ++k) {
            const float d = float(k) - mu;
            m2 += d * d * p[k];
            m3 += d * d * d * p[k];
            m4 += d * d * d * d * p[k];
        }
        const float sigma = std::sqrt(m2);
        const float s3 = sigma * sigma * sigma, s4 = sigma * sigma * sigma * sigma;
        // Only the mean and the rms carry units and are scaled by q. With q = 2, a mean level of
        // 50 is reported as 100; skewness and excess are ratios in which q would cancel.
        stats.histogram_mean = mu * q;
        stats.histogram_rms = sigma * q;
        // If every pixel falls in one level, sigma is 0, and both ratios are set to 0 instead of
        // being divided. Subtracting 3 makes the excess of a normal distribution 0.
        stats.skewness = s3 != 0 ? m3 / s3 : 0.0f;
        stats.excess = s4 != 0 ? m4 / s4 - 3.0f : 0.0f;
    }

    // Everything below reads levels or belongs to mode 1 only.
    if (mode != 1)
        return;
    float t = 0, z1 = 0;
    moment_thresholds(levels, t, z1);
    stats.moment_threshold = t * q;
    stats.moment_upper = z1 * q;
    float grey = 0, rare = 0, frequent = 0, share = 0;
    grey_class_means(levels, 3, 10.0f, grey, rare, frequent, share);
    stats.frequent_mean = frequent * q;
    stats.grey_mean = grey * q;
    stats.rare_mean = rare * q;
    stats.rare_percent = 100.0f * share;
    for (int i = 0; i < 3; ++i) {
        // The argument 3 + 2 * i runs through 3, 5 and 7, and slot i of each array holds the
        // result for it.
        overfall_whole(data, 3 + 2 * i, stats.overfall_max[i], stats.overfall_mean[i]);
        overfall_active(data, bkgr, roi, 3 + 2 * i, stats.active_overfall_max[i],
                        stats.active_overfall_mean[i]);
    }

    // Row and column scatter of the active values, each line about its mean.
    scatter_range rows, cols;
    // Column totals are gathered during the row loop, so the image is still read row by row. Their
    // deviations need the finished means and so take a further sweep.
    std::vector<float> csum(std::size_t(nx), 0.0f), cdev(std::size_t(nx), 0.0f);
    std::vector<std::int64_t> cn(std::size_t(nx), 0);
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        float sum = 0;
        std::int64_t n = 0;
        for (int x = 0; x < nx; ++x)
            if (active(x, y)) {
                sum += d[x];
                ++n;
                csum[std::size_t(x)] += d[x];
                ++cn[std::size_t(x)];
            }
        // This test must follow the loop above: a row with too few active values for a scatter of
        // its own still counts towards its columns.
        if (n <= 2)
            continue;
        const float m = sum / float(n);
        float s2 = 0;
        for (int x = 0; x < nx; ++x)
            if (active(x, y))
                s2 += (d[x] - m) * (d[x] - m);
        // The scatter divides by n - 1, unlike the deviations above: a row holding 1, 2 and 3 has
        // mean 2 and squares summing to 2, so its scatter is sqrt(2 / 2) = 1.
        rows.add(std::sqrt(s2 / float(n - 1)));
    }
    for (int x = 0; x < nx; ++x)
        if (cn[std::size_t(x)] > 0)
            csum[std::size_t(x)] /= float(cn[std::size_t(x)]); // now the column's mean
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (active(x, y)) {
                const float e = d[x] - csum[std::size_t(x)];
                cdev[std::size_t(x)] += e * e;
            }
    }
    for (int x = 0; x < nx; ++x)
        if (cn[std::size_t(x)] > 2)
            cols.add(std::sqrt(cdev[std::size_t(x)] / float(cn[std::size_t(x)] - 1)));
    rows.result(stats.row_scatter_min, stats.row_scatter_max);
    cols.result(stats.column_scatter_min, stats.column_scatter_max);

    float texture = 0;
    texture_coefficient(levels, texture);
    // Rescales from grey levels to a percentage: a coefficient of 255.99 becomes 100.
    stats.texture = texture * 100.0f / 255.99f;

    // The direct fit ends by precision when it fits; its fallback ends by nothing.
    stats.plane_exit = plane_fit(data, bkgr, roi, nx, ny, 1, stats.plane_ao, stats.plane_ax,
                                 stats.plane_ay, stats.plane_rms) == 0
                           ? 7
                           : 0;
    // Without active pixels no fit is made, and the active plane fields and exit code keep what
    // the caller had in them.
    if (acount > 0)
        stats.active_plane_exit =
            plane_fit(data, bkgr, roi, nx, ny, 0, stats.active_plane_ao, stats.active_plane_ax,
                      stats.active_plane_ay, stats.active_plane_rms) == 0
                ? 7
                : 0;
}
