/*
 * Finds spot centres in a masked image and returns them as markers. The driver scales the image to
 * integers from 0 to 1000000, subtracts ring means from the largest radius down to 1, thins the
 * responses and subtracts a threshold. The search then takes the strongest remaining response,
 * turns the window around it into a centroid and clears that window, until nothing is left or the
 * marker limit is reached. Finally the centroids are refined against a smoothed copy of the image.
 * One integer image is rewritten through all these steps, so their order matters.
 */
#include "algorithms/automark_driver.h"

#include "algorithms/entropy_thresholds.h"
#include "algorithms/gauss_filter.h"
#include "algorithms/mask_morphology.h"
#include "algorithms/progress.h"
#include "algorithms/quiet_mode.h"
#include "algorithms/ring_probes.h"
#include "best_pixel_queue.h"
#include "count_check.h"
#include "search_bar.h"

#include <algorithm>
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
    // R limits the window: with J = 5, R = 3 gives a half width of 2, and an R of 6 or more gives
    // 5.
    empty_ring_radius(det, bx, by, J, s, R);
    spot_centre c{};
    if (take_window(det, bx, by, std::min(R, J + 1) - 1, c))
        found.push_back(c);
}

} // namespace

// Computes the value-weighted centroid of the square of half width h, clipped to the store, and
// zeroes the square as it reads. Values 1 at x = 4 and 3 at x = 6 give x = 5.5. When the sum is 0
// it returns false and leaves c as it was.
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
            // Clearing is what lets the search move on: these pixels can neither win again nor add
            // weight to a later centroid.
            d[x] = 0;
        }
    }
    if (sw == 0)
        return false;
    c = {swx / sw, swy / sw};
    return true;
}

// Returns a threshold on a scale of 0 to 255. A marker limit below 1000 gives 0, so the limit
// alone ends the search; otherwise a nonzero mode uses the relative level, and mode 0 uses the
// entropy threshold. The image is read in that last case alone, so callers may pass an empty one
// otherwise.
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
    // The product must round to at least 4: 3.5 is accepted, while 3.4 falls back to the relative
    // level with a report.
    if (std::trunc(product + 0.5) >= 4)
        return product;
    // Runs ahead of the report so that the caller can first put away its progress display.
    before_warning();
    algo::report("Method of automatic marking is changed. It may cause loss of information");
    return level * 255;
}

void dilate_mask(bool_store &mask, int n) {
    // The 3 x 3 square growth, with the outside of the store taking no part.
    mask_dilate(mask, true, 8, n, 3);
}

void subtract_ring_mean(int_store &values, const bool_store &mask, int r) {
    std::vector<std::int64_t> sat;
    subtract_ring_mean(values, mask, r, sat);
}

// Replaces each unmasked value by its excess over the mean of the square ring at distance r, or by
// 0 if there is none; masked pixels become 0. Working in place is sound because the integral image
// is finished before the first value changes. Masked pixels still count in the rings of their
// neighbours with the values they had on entry.
void subtract_ring_mean(int_store &values, const bool_store &mask, int r,
                        std::vector<std::int64_t> &sat) {
    const int nx = values.size[0], ny = values.size[1];
    if (nx <= 0 || ny <= 0 || !masked_ops::same_sizes(values, mask))
        return;
    // Ring sums as the difference of two square sums over a 64-bit integral
    // image; squares are clipped to the store, so a ring crossing the edge
    // reads nothing outside it. The first row and column stay 0; the rest is
    // rewritten, so the table is kept between calls.
    const std::size_t w = std::size_t(nx) + 1;
    if (sat.size() != w * (std::size_t(ny) + 1))
        sat.assign(w * (std::size_t(ny) + 1), 0);
    for (int y = 0; y < ny; ++y) {
        const int *v = values.row(y);
        std::int64_t run = 0;
        std::int64_t *above = &sat[std::size_t(y) * w], *here = &sat[std::size_t(y + 1) * w];
        for (int x = 0; x < nx; ++x) {
            run += v[x];
            here[x + 1] = above[x + 1] + run;
        }
    }
    auto square = [&](int x, int y, int h) -> std::int64_t {
        if (h < 0)
            return 0;
        const int x0 = std::max(x - h, 0), x1 = std::min(x + h, nx - 1);
        const int y0 = std::max(y - h, 0), y1 = std::min(y + h, ny - 1);
        if (x0 > x1 || y0 > y1)
            return 0;
        // The sum over a rectangle comes from four table corners; the last term adds back the
        // corner that was subtracted twice.
        return sat[std::size_t(y1 + 1) * w + x1 + 1] - sat[std::size_t(y0) * w + x1 + 1] -
               sat[std::size_t(y1 + 1) * w + x0] + sat[std::size_t(y0) * w + x0];
    };
    // A full ring has 8r cells: for r = 2, 25 - 9 = 16. A ring cut by the edge is still divided by
    // 8r, so its outside part counts as zeros.
    const std::int64_t count = 8 * std::int64_t(r);
    for (int y = 0; y < ny; ++y) {
        int *v = values.row(y);
        const bool *m = mask.row(y);
        for (int x = 0; x < nx; ++x) {
            if (m[x] || count <= 0) {
                v[x] = m[x] ? 0 : std::max(v[x], 0);
                continue;
            }
            const std::int64_t mean = (square(x, y, r) - square(x, y, r - 1)) / count;
            const std::int64_t d = std::int64_t(v[x]) - mean;
            v[x] = d > 0 ? int(d) : 0;
        }
    }
}

// Queues the positive, non-excluded pixels once and then takes the best live entry in each round,
// which avoids rescanning the image for every marker. Excluded pixels cannot win, but their values
// still count if a window covers them.
void detect_spots(int_store &det, const bool_store &excluded, int J, int s, int max_markers,
                  std::vector<spot_centre> &found, const std::function<void()> &step) {
    const int nx = det.size[0], ny = det.size[1];
    best_pixel_queue<int> queue;
    // An entry stores its position as y * nx + x: with nx = 100, position 305 is row 3, column 5.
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
        // Runs before the queue is asked, so it is also called for the round that finds nothing.
        step();
        int value = 0;
        std::int64_t at = 0;
        if (!queue.next(value, at, live))
            break;
        found_window(det, int(at % nx), int(at / nx), J, s, found);
    }
}

// Does the search without a queue, scanning the whole image for each marker. The strict comparison
// gives ties to the first pixel in row order.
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

// Callers pass a factor of 1000001 over the range, so the top value lands just above full scale
// and is clamped to it despite rounding. For a range of 0 to 2, the value 1 gives 500000 and 2
// gives 1000000. The negated test also sends a NaN to 0.
int to_full_scale(double v, double lo, double factor) {
    const double s = std::trunc((v - lo) * factor);
    if (!(s > 0))
        return 0;
    return s >= full_scale ? full_scale : int(s);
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
    // The negated comparison also rejects a bmr that is not a number. Markers are already cleared,
    // so an early return leaves none.
    if (nx <= 0 || ny <= 0 || !(jf >= 1))
        return;
    const int J = int(std::min(jf, 1.0e6));
    using algo::detail::dilate_mask;
    using algo::detail::subtract_ring_mean;

    bool_store excluded(nx, ny), seed(nx, ny);
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        bool *e = excluded.row(y), *s = seed.row(y);
        for (int x = 0; x < nx; ++x) {
            e[x] = b[x] || !r[x];
            // Growing the seed by J + 1 keeps rings of radius up to J around unmasked pixels
            // inside the image and off excluded pixels.
            s[x] = e[x] || x == 0 || y == 0 || x == nx - 1 || y == ny - 1;
        }
    }
    // The border seeds every growth, so after max(nx, ny) steps the mask is full.
    dilate_mask(seed, std::min(J + 1, std::max(nx, ny)));

    // Excluded pixels stay out of the range so that their values cannot squeeze the scale of the
    // rest.
    double lo = 1e30, hi = -1e30;
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *e = excluded.row(y);
        for (int x = 0; x < nx; ++x)
            if (!e[x]) {
                lo = std::min(lo, double(d[x]));
                hi = std::max(hi, double(d[x]));
            }
    }
    int_store cand(nx, ny);
    const double factor = hi > lo ? 1000001.0 / (hi - lo) : 0.0;
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *e = excluded.row(y);
        int *c = cand.row(y);
        for (int x = 0; x < nx; ++x) {
            c[x] = e[x] ? 0 : to_full_scale(d[x], lo, factor);
            // Inverting makes dark spots the high responses. Excluded pixels rise to full scale
            // here, but the seed keeps them out of unmasked rings and the first ring subtraction
            // sets them to 0.
            if (pos_neg == -1)
                c[x] = full_scale - c[x];
        }
    }

    std::vector<std::int64_t> sums;
    // Each radius works on the result of the larger one before it, so a pixel must exceed its ring
    // mean at every radius to stay above 0.
    for (int k = J; k >= 1; --k) {
        bar.advance(400.0 / J);
        subtract_ring_mean(cand, seed, k, sums);
    }

    int F = 0;
    for (std::uint64_t i = 0; i < cand.count; ++i)
        F = std::max(F, cand.data[i]);
    // F is at most full scale, so the factor exceeds 1 and no nonzero response is lost to
    // truncation.
    if (F > 0)
        for (std::uint64_t i = 0; i < cand.count; ++i)
            if (cand.data[i] != 0)
                cand.data[i] = to_full_scale(cand.data[i], 0, 1000001.0 / F);
    bar.advance(50);

    // Isolation: a response within J pixels removes the candidate.
    int_store scratch;
    // Tests read the copy, so removing one candidate does not change the outcome for its
    // neighbours.
    scratch = cand;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (!seed(x, y) && scratch(x, y) != 0) {
                int r = 0;
                ring_is_empty(scratch, x, y, J, r);
                if (r != J)
                    cand(x, y) = 0;
            }

    // The image border belongs to the seed and is 0 by now, so cmin comes out as 0.
    int cmin = full_scale, cmax = 0;
    for (std::uint64_t i = 0; i < cand.count; ++i) {
        cmin = std::min(cmin, cand.data[i]);
        cmax = std::max(cmax, cand.data[i]);
    }
    // The 8-bit image only feeds the entropy threshold.
    const bool entropy = max_markers >= 1000 && threshold_mode == 0;
    float_store eight(entropy ? nx : 0, entropy ? ny : 0);
    const double cfactor = cmax > cmin ? 1000001.0 / (cmax - cmin) : 0.0;
    const double efactor = cmax > cmin ? 255.999 / (cmax - cmin) : 0.0;
    for (int y = 0; y < ny; ++y) {
        const bool *e = excluded.row(y);
        int *c = cand.row(y);
        float *g = entropy ? eight.row(y) : nullptr;
        for (int x = 0; x < nx; ++x) {
            if (e[x]) {
                if (g)
                    g[x] = 0;
                continue;
            }
            // The factor 255.999 puts the largest response at 255 after the floor. This must read
            // c[x] before the next statement rescales it.
            if (g)
                g[x] = float(std::clamp(std::floor((c[x] - cmin) * efactor), 0.0, 255.0));
            c[x] = to_full_scale(c[x], cmin, cfactor);
        }
    }

    const double t =
        algo::detail::search_threshold(eight, threshold_mode, entropy_factor, relative_level,
                                       max_markers, [&bar] { bar.close(); });
    // Brings the threshold to the scale of the responses: a level of 0.2 gives t = 51 and T =
    // 200000, so a response of 250000 keeps 50000.
    const double T = std::floor(t / 255 * 1000000);
    // det is another name for cand, not a copy; the responses are overwritten from here on.
    int_store &det = cand;
    for (std::uint64_t i = 0; i < det.count; ++i)
        det.data[i] = int(std::clamp(double(det.data[i]) - T, 0.0, double(full_scale)));
    bar.advance(50);

    // Here r equal to the ring argument clears the pixel, the reverse of the isolation test above.
    // The copy is refreshed first because the threshold has changed the values.
    if (J > 3) {
        scratch = det;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!seed(x, y) && scratch(x, y) != 0) {
                    int r = 0;
                    ring_is_empty(scratch, x, y, 1, r);
                    if (r == 1)
                        det(x, y) = 0;
                }
    }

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
    bool_store disks(nx, ny);
    disks.fill(false);
    const float b2 = bmr * bmr;
    for (const marker &m : markers.markers) {
        const int cx = int(std::floor(m.x + 0.5)), cy = int(std::floor(m.y + 0.5));
        // The box is wider than the disc; the b2 test cuts it to radius bmr around the rounded
        // marker position.
        for (int dy = -2 * J; dy <= 2 * J - 1; ++dy)
            for (int dx = -2 * J; dx <= 2 * J - 1; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x >= 0 && y >= 0 && x < nx && y < ny && !excluded(x, y) &&
                    float(dx * dx + dy * dy) <= b2)
                    disks(x, y) = true;
            }
    }
    float_store smooth;
    smooth = data;
    gauss_filter(smooth, bkgr, disks, 1, 4 * bmr);
    // The second pass centres its window on the position found by the first.
    for (int pass = 0; pass < 2; ++pass)
        for (marker &m : markers.markers) {
            const int cx = int(std::floor(m.x + 0.5)), cy = int(std::floor(m.y + 0.5));
            float sw = 0, swx = 0, swy = 0;
            for (int y = std::max(cy - J, 0); y <= std::min(cy + J, ny - 1); ++y) {
                const float *d = data.row(y), *g = smooth.row(y);
                for (int x = std::max(cx - J, 0); x <= std::min(cx + J, nx - 1); ++x) {
                    const float a = d[x] - g[x];
                    // The fourth power drops the sign, so bright and dark deviations both attract
                    // the marker, and it favours strong ones: a difference of 2 weighs 16 times a
                    // difference of 1.
                    const float w = a * a * a * a;
                    sw += w;
                    swx += w * float(x);
                    swy += w * float(y);
                }
            }
            // With no deviation in the window the marker stays where it was.
            if (sw != 0) {
                m.x = swx / sw;
                m.y = swy / sw;
            }
        }
}
