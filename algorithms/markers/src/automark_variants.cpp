/*
 * Finds spots in a masked image and appends their centres to a marker list, by two separate
 * routes. The 8-bit route works on integer grey levels with one ring test and a threshold; the
 * top-hat route works on floats scaled to 65536, subtracts a cascade of ring means and then checks
 * each candidate for roundness. Both first block the squares around markers already in the list,
 * then take pixels strongest first from a queue filled once, skipping entries whose pixel has been
 * blocked since. With display_mode 2 the input image is overwritten by a picture of the search.
 * The frame markers at the end use only the list and the image's dimensions.
 */
#include "algorithms/markers/automark_variants.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/marker_cell.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/ring_probes.h"
#include "algorithms/markers/automark_driver.h"
#include "algorithms/morphology/morph_filter_set.h"
#include "best_pixel_queue.h"
#include "count_check.h"
#include "search_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Given as the radius of a disc walk, it cuts off no corners, so the walk covers the whole square.
constexpr float no_limit = std::numeric_limits<float>::infinity();

// J = trunc(bmr + 0.5), 0 for sizes below 0.5 (and NaN); far-out sizes are
// bounded, their windows cover the image anyway.
int marker_half_size(float bmr) {
    const double j = std::floor(double(bmr) + 0.5);
    // 2.5 gives 3 and 0.4 gives 0. The bound keeps the conversion to int defined and leaves room
    // for sums such as 2 * J + 1.
    return j >= 1 ? int(std::min(j, 1.0e6)) : 0;
}

// Calls f(x, y) for the processed pixels of the square of half-size h around
// the cell of each marker that has one.
template <class F>
void for_marker_squares(const qor::markersArray &markers, const bool_store &bkgr,
                        const bool_store &roi, int h, F f) {
    for (const marker &m : markers.markers) {
        int cx = 0, cy = 0;
        if (algo::cell_coordinate(m.x, cx) && algo::cell_coordinate(m.y, cy))
            algo::for_disc_pixels(bkgr, roi, cx, cy, h, no_limit, f);
    }
}

// Dark spots become bright ones: v := (largest processed value) - v on the
// processed pixels.
void turn_dark(float_store &w, const bool_store &bkgr, const bool_store &roi) {
    // The maximum has to be complete before any pixel changes, hence two passes. Values 10, 40 and
    // 100 become 90, 60 and 0, so no result is negative.
    float top = -std::numeric_limits<float>::infinity();
    algo::for_processed(w, bkgr, roi, [&](float v, int, int) { top = std::max(top, v); });
    algo::for_processed(w, bkgr, roi, [&](float &v, int, int) { v = top - v; });
}

// Writes v on the outline of the square of half-size h around (cx, cy), at
// the pixels inside the store (and processed ones when masks are given).
void draw_outline(float_store &s, int cx, int cy, int h, float v, const bool_store *bkgr = nullptr,
                  const bool_store *roi = nullptr) {
    const std::int64_t nx = s.size[0], ny = s.size[1];
    auto put = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= nx || y >= ny)
            return;
        // roi is dereferenced whenever bkgr is given, so the two masks must be passed together.
        if (bkgr && !algo::processed((*bkgr)(int(x), int(y)), (*roi)(int(x), int(y))))
            return;
        s(int(x), int(y)) = v;
    };
    // 64-bit sums keep cx + h from overflowing. With h = -1 the ranges are empty and nothing is
    // drawn.
    const std::int64_t x0 = std::int64_t(cx) - h, x1 = std::int64_t(cx) + h;
    const std::int64_t y0 = std::int64_t(cy) - h, y1 = std::int64_t(cy) + h;
    // Only the running coordinate is clipped here, which bounds the work for a huge h; the fixed
    // one may still lie outside, which is why put checks again.
    for (std::int64_t x = std::max<std::int64_t>(x0, 0); x <= std::min(x1, nx - 1); ++x) {
        put(x, y0);
        put(x, y1);
    }
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y <= std::min(y1, ny - 1); ++y) {
        put(x0, y);
        put(x1, y);
    }
}

// The 8-bit stretch of v from lo .. hi: trunc((v - lo) x 255.999 / (hi - lo))
// clamped to 0 .. 255; 0 when hi is not above lo.
int eight_bit(double v, double lo, double hi) {
    if (!(hi > lo))
        return 0;
    // With lo = 10 and hi = 20, v = 15 gives 127.9995 and so 127, while v = 20 gives 255.
    return int(std::clamp(std::floor((v - lo) * 255.999 / (hi - lo)), 0.0, 255.0));
}

} // namespace

// Keeps a pixel only if it stands clear of the square ring at distance r, and then stores its
// height above the ring's mean. Ring values from 10 to 30 with mean 18 demand at least 30 + 20 / 4
// = 35; a pixel of 35 becomes 17 and one of 34 becomes 0. Unprocessed and outside ring pixels are
// left out of the statistics.
void ring_peak_test(int_store &values, const bool_store &bkgr, const bool_store &roi, int r) {
    if (!algo::masks_fit(values, bkgr, roi))
        return;
    const int nx = values.size[0], ny = values.size[1];
    // The ring is read from this copy, since pixels already rewritten would otherwise change the
    // test of their neighbours.
    int_store old;
    old = values;
    // At 0 the ring is the pixel itself, so the mean equals its value and every processed pixel
    // becomes 0.
    const std::int64_t R = std::max(r, 0);
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *q = roi.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!algo::processed(b[x], q[x]))
                continue;
            // If no ring pixel counts, these starting values put the bar at -1.5e9 and the mean at
            // 0, so a positive pixel keeps its value.
            std::int64_t sum = 0, count = 0, hi = -1000000000, lo = 1000000000;
            auto take = [&](std::int64_t i, std::int64_t j) {
                if (i < 0 || j < 0 || i >= nx || j >= ny ||
                    !algo::processed(bkgr(int(i), int(j)), roi(int(i), int(j))))
                    return;
                const std::int64_t v = old(int(i), int(j));
                sum += v;
                ++count;
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            };
            const std::int64_t xa = std::max<std::int64_t>(x - R, 0),
                               xb = std::min<std::int64_t>(x + R, nx - 1);
            for (std::int64_t i = xa; i <= xb; ++i) {
                take(i, y - R);
                take(i, y + R);
            }
            // The corner rows were already covered by the loop above; leaving them out here keeps
            // corners from being counted twice.
            const std::int64_t ya = std::max<std::int64_t>(y - R + 1, 0),
                               yb = std::min<std::int64_t>(y + R - 1, ny - 1);
            for (std::int64_t j = ya; j <= yb; ++j) {
                take(x - R, j);
                take(x + R, j);
            }
            const std::int64_t m = count ? sum / count : 0;
            const std::int64_t v = old(x, y);
            values(x, y) = v < hi + (hi - lo) / 4 ? 0 : int(std::max<std::int64_t>(v - m, 0));
        }
    }
}

void automark_driver_8bit(float_store &data, const bool_store &bkgr, const bool_store &roi,
                          qor::markersArray &markers, float bmr, int threshold_mode,
                          float entropy_factor, float relative_level, int pos_neg, int display_mode,
                          int high_speed, int max_markers) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const int J = marker_half_size(bmr);
    if (nx <= 0 || ny <= 0 || J < 1)
        return;

    // With no processed pixel hi stays below lo, which the drawing at the end uses to fall back to
    // 0.
    double lo = 1e30, hi = -1e30;
    algo::for_processed(data, bkgr, roi, [&](float v, int, int) {
        lo = std::min(lo, double(v));
        hi = std::max(hi, double(v));
    });
    int_store det(nx, ny);
    det.fill(0);
    algo::for_processed(data, bkgr, roi, [&](float v, int x, int y) {
        const int e = eight_bit(v, lo, hi);
        // Dark spots are turned bright after the stretch, so the rest of the search only looks for
        // high values.
        det(x, y) = pos_neg == -1 ? 255 - e : e;
    });
    ring_peak_test(det, bkgr, roi, J);

    // Stretched again from the test's own range; the picture feeds the
    // threshold and the drawing.
    int dlo = std::numeric_limits<int>::max(), dhi = std::numeric_limits<int>::min();
    algo::for_processed(det, bkgr, roi, [&](int v, int, int) {
        dlo = std::min(dlo, v);
        dhi = std::max(dhi, v);
    });
    float_store picture(nx, ny);
    picture.fill(0);
    algo::for_processed(det, bkgr, roi, [&](int &v, int x, int y) {
        v = eight_bit(v, dlo, dhi);
        picture(x, y) = float(v);
    });
    // picture holds the levels before the cut is subtracted, so a drawing shows them unreduced.
    const double t = algo::detail::search_threshold(picture, threshold_mode, entropy_factor,
                                                    relative_level, max_markers, [] {});
    const int X = int(std::floor(t + 0.5));
    // Levels at or below the cut become 0 and drop out of the search: with X = 40, 255 becomes 215
    // and 40 becomes 0.
    algo::for_processed(det, bkgr, roi, [&](int &v, int, int) { v = std::clamp(v - X, 0, 255); });

    // Remembers the strongest level erased around existing markers, so that the stopping level
    // below still takes those spots into account.
    int blocked = 0;
    for_marker_squares(markers, bkgr, roi, J, [&](int x, int y) {
        blocked = std::max(blocked, det(x, y));
        det(x, y) = 0;
    });

    int s = 1;
    if (high_speed == 1)
        s = J;
    else if (high_speed != 0) {
        algo::report("HIGH_SPEED is UnDefined.");
        return;
    }

    algo::detail::search_bar bar;
    algo::detail::best_pixel_queue<int> queue;
    for (int y = 0; y < ny; ++y) {
        const int *d = det.row(y);
        for (int x = 0; x < nx; ++x)
            if (d[x] > 0)
                queue.push(d[x], std::int64_t(y) * nx + x);
    }
    queue.build();
    // The queued value is ignored here, so anything that changes det during the search must set
    // pixels to 0 and not merely lower them.
    const auto live = [&](int, std::int64_t at) { return det.row(int(at / nx))[at % nx] != 0; };
    const bool drawing = display_mode == 2;
    int first = -1;
    for (int n = 0; n < max_markers; ++n) {
        bar.advance(5);
        int best = 0;
        std::int64_t at = 0;
        if (!queue.next(best, at, live))
            break;
        if (first < 0)
            first = best;
        // Only with a limit of 1000 markers or more does the search stop at a sixteenth of the
        // strongest level: for 215, a best of 14 goes on (224) and 13 ends it (208).
        if (max_markers >= 1000 && 16 * std::int64_t(best) < std::max(first, blocked))
            break;
        const int bx = int(at % nx), by = int(at / nx);
        int R = 0;
        empty_ring_radius_masked(det, bkgr, roi, bx, by, J, s, R);
        // While R is still 0, h is -1 and the outline is empty.
        const int h = R - 1;
        algo::detail::spot_centre c{};
        const bool found = algo::detail::take_window(det, bx, by, h, c);
        if (drawing)
            draw_outline(picture, bx, by, h, 128);
        if (found) {
            const float cx = c.x, cy = c.y;
            markers.x_present = markers.y_present = true;
            markers.add(marker(cx, cy, 0, 0, true, 0));
            if (drawing)
                picture(std::clamp(int(std::floor(cx + 0.5f)), 0, nx - 1),
                        std::clamp(int(std::floor(cy + 0.5f)), 0, ny - 1)) = 255;
        }
    }
    if (drawing) {
        // Level 255 maps to the largest processed input value, so the picture stays in the image's
        // own range. Masked pixels are overwritten too.
        const double top = hi >= lo ? hi : 0.0;
        for (int y = 0; y < ny; ++y) {
            float *d = data.row(y);
            const float *p = picture.row(y);
            for (int x = 0; x < nx; ++x)
                d[x] = float(p[x] * top / 255);
        }
    }
}

// Works on several images of one size: W is the filtered copy, G the grey levels kept for
// measuring, T the result of the ring cascade, and C the grey level of each pixel still open as a
// candidate, or -1. T only decides which pixels may be candidates; their ranking, the roundness
// test and the centre all come from G.
void automark_tophat(float_store &data, const bool_store &bkgr, const bool_store &roi,
                     qor::markersArray &markers, float bmr, float threshold_divisor,
                     float symmetry_factor, int pos_neg, int display_mode) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const int J = marker_half_size(bmr);
    if (nx <= 0 || ny <= 0)
        return;
    const bool drawing = display_mode == 2;

    float_store W;
    W = data;
    if (pos_neg == -1)
        turn_dark(W, bkgr, roi);
    scale_to_max(W, bkgr, roi, 65536);
    if (J >= 3) {
        // J = 3 gives a width of 7 and J = 4 a width of 8; smaller spots are not smoothed.
        gauss_filter(W, bkgr, roi, 1, float(J % 2 ? 2 * J + 1 : 2 * J));
        scale_to_max(W, bkgr, roi, 65536);
    }
    float_store G;
    // Has to be copied before the morphological filter changes W, because contrast and centres are
    // measured on these levels.
    G = W;
    morph_filter_set(W, bkgr, roi, float(2 * J + 1), 11);
    scale_to_max(W, bkgr, roi, 65536);

    float_store T(nx, ny);
    T.fill(0);
    algo::for_processed(W, bkgr, roi, [&](float v, int x, int y) {
        T(x, y) = v;
        if (drawing)
            data(x, y) = v;
    });

    // Ring cascade over the pairs of the corner-less ring of half-size r - 1.
    std::int64_t pairs_seen = 0;
    float_store next(nx, ny);
    bool zeroed = false;
    // Each pass subtracts from T the mean of a ring one pixel smaller than the last, cutting at 0,
    // and scales the result up again. At r = 1 the ring has no pixels, so that pass subtracts
    // nothing.
    for (int r = J; r >= 1; --r) {
        if (2 * std::int64_t(r) + 3 > std::min(nx, ny)) {
            // No pixel lies r + 1 inside every border: T becomes 0 at once.
            if (!zeroed)
                algo::for_processed(T, bkgr, roi, [](float &v, int, int) { v = 0; });
            zeroed = true;
            continue;
        }
        // Pixels in the border the loops skip keep this 0, so T is cleared there when next is
        // copied back.
        next.fill(0);
        const int q = r - 1, e = r - 2;
        // The margin of r + 1 exceeds the ring's half-size r - 1, so pair needs no bounds check.
        // With r = 5 the image must measure at least 13 each way.
        for (int y = r + 1; y <= ny - r - 2; ++y)
            for (int x = r + 1; x <= nx - r - 2; ++x) {
                if (!algo::processed(bkgr(x, y), roi(x, y)))
                    continue;
                float sum = 0;
                int count = 0;
                auto pair = [&](int x1, int y1, int x2, int y2) {
                    // Opposite pixels count only together; a mask that hides one side would
                    // otherwise tilt the mean on a sloping background.
                    if (algo::processed(bkgr(x1, y1), roi(x1, y1)) &&
                        algo::processed(bkgr(x2, y2), roi(x2, y2))) {
                        sum += T(x1, y1) + T(x2, y2);
                        count += 2;
                    }
                };
                for (int d = -e; d <= e; ++d) {
                    pair(x + d, y - q, x + d, y + q);
                    pair(x - q, y + d, x + q, y + d);
                }
                pairs_seen += count;
                const float m = count ? sum / float(count) : 0.0f;
                next(x, y) = std::max(0.0f, T(x, y) - m);
            }
        algo::for_processed(next, bkgr, roi, [&](float v, int x, int y) { T(x, y) = v; });
        scale_to_max(T, bkgr, roi, 65536);
    }
    scale_to_max(T, bkgr, roi, 65536);
    // No pair is ever counted when J is below 2, when the image is too small for the rings, or
    // when the masks break up every pair.
    if (drawing && pairs_seen == 0) {
        // The "no ring" mark, clipped to the image.
        for (int y = 10; y <= std::min(29, ny - 1); ++y)
            for (int x = 20; x <= std::min(39, nx - 1); ++x)
                data(x, y) = 51200;
    }

    // A divisor of 4 puts the cut at 16384, a quarter of the full scale T was just brought to.
    const float cut = 65536.0f / threshold_divisor;
    float_store C(nx, ny);
    C.fill(-1);
    algo::for_processed(T, bkgr, roi, [&](float v, int x, int y) {
        // b is either 0 or 65536, so the comparison below passes exactly the pixels above the cut.
        const float b = v - cut > 0 ? 65536.0f : 0.0f;
        C(x, y) = b > 6553.6f ? G(x, y) : -1.0f;
    });
    for_marker_squares(markers, bkgr, roi, J, [&](int x, int y) { C(x, y) = -1; });

    // Candidates strongest first, column by column among equals.
    bool_store claimed(nx, ny);
    claimed.fill(false);
    algo::detail::best_pixel_queue<float> queue;
    // The margin of J + 1 keeps the ring and the square around a candidate inside the image.
    for (int x = J + 1; x <= nx - J - 2; ++x)
        for (int y = J + 1; y <= ny - J - 2; ++y)
            if (algo::processed(bkgr(x, y), roi(x, y)) && C(x, y) >= 0.065536f)
                queue.push(C(x, y), std::int64_t(x) * ny + y);
    queue.build();
    // A pixel set to -1 no longer equals its queued value, so blocking it in C is enough to retire
    // its entry.
    const auto live = [&](float v, std::int64_t at) {
        const int x = int(at / ny), y = int(at % ny);
        return !claimed(x, y) && C(x, y) == v;
    };
    auto G_at = [&](int x, int y) { return x >= 0 && y >= 0 && x < nx && y < ny ? G(x, y) : 0.0f; };
    auto put = [&](int x, int y, float v) {
        if (x >= 0 && y >= 0 && x < nx && y < ny)
            data(x, y) = v;
    };
    float h = 0;
    bool have_h = false;
    // The limit counts rejected candidates as well as markers.
    for (int step = 0; step < 10000; ++step) {
        float best = 0;
        std::int64_t at = 0;
        if (!queue.next(best, at, live))
            break;
        const int x = int(at / ny), y = int(at % ny);
        const int q = J - 1, e = J - 2;
        float sum = 0, N = 0;
        int count = 0, dx = 0, dy = 0;
        auto take = [&](int x1, int y1) {
            const float g = G(x1, y1);
            sum += g;
            // N is the brightest ring pixel and (dx, dy) its offset from the candidate; the first
            // one found wins among equals.
            if (count == 0 || g > N) {
                N = g;
                dx = x1 - x;
                dy = y1 - y;
            }
            ++count;
        };
        auto pair = [&](int x1, int y1, int x2, int y2) {
            if (x1 < 0 || y1 < 0 || x2 >= nx || y2 >= ny ||
                !algo::processed(bkgr(x1, y1), roi(x1, y1)) ||
                !algo::processed(bkgr(x2, y2), roi(x2, y2)))
                return;
            take(x1, y1);
            take(x2, y2);
        };
        for (int d = -e; d <= e; ++d) {
            pair(x + d, y - q, x + d, y + q);
            pair(x - q, y + d, x + q, y + d);
        }
        const float m = count ? sum / float(count) : 0.0f;
        const float P = best - m;
        // Not above its ring's mean: only this pixel is dropped, and its neighbours stay
        // candidates.
        if (P <= 0) {
            C(x, y) = -1;
            continue;
        }
        // The point opposite the brightest ring pixel and the two a quarter turn away: offset (3,
        // 1) gives (-3, -1), (-1, 3) and (1, -3).
        const float a = G_at(x - dx, y - dy), b1 = G_at(x - dy, y + dx), b2 = G_at(x + dy, y - dx);
        if (drawing) {
            put(x + dx, y + dy, 43712.51f);
            put(x - dx, y - dy, 43712.51f);
            put(x - dy, y + dx, 54394.88f);
            put(x + dy, y - dx, 54394.88f);
        }
        // Compares the mean along the brightest direction with the mean across it. A ridge is high
        // along and low across; the allowed difference grows with the contrast P, so with a
        // symmetry factor of 1 and a divisor of 4 it is P / 4.
        if (std::fabs((a + N) / 2 - (b1 + b2) / 2) > P * symmetry_factor / threshold_divisor) {
            // Not round: the square is claimed for good.
            algo::for_disc_pixels(bkgr, roi, x, y, J, no_limit,
                                  [&](int i, int j) { claimed(i, j) = true; });
            continue;
        }
        // Candidates arrive by grey level and not by contrast, so a later one can still raise the
        // maximum h.
        if (!have_h || P > h) {
            h = P;
            have_h = true;
        }
        // Too weak beside the strongest contrast so far: with h = 8000 anything under 1000 is
        // dropped, but the search goes on.
        if (h / 8 > P) {
            C(x, y) = -1;
            continue;
        }
        float sw = 0, swx = 0, swy = 0;
        // The centre is the mean position weighted by height above the ring's mean: weights 1 at x
        // = 10 and 3 at x = 11 give 10.75. With J = 0 a 3 x 3 window is used.
        algo::for_disc_pixels(bkgr, roi, x, y, std::max(J, 1), no_limit, [&](int i, int j) {
            const float w = std::max(G(i, j) - m, 0.0f);
            sw += w;
            swx += w * float(i);
            swy += w * float(j);
        });
        // Written as a negation so that a NaN sum is caught as well, before the division.
        if (!(sw >= 1e-6f)) {
            // No weight to place a marker by: drop the candidates here instead.
            algo::for_disc_pixels(bkgr, roi, x, y, J, no_limit,
                                  [&](int i, int j) { C(i, j) = -1; });
            continue;
        }
        const float fx = swx / sw, fy = swy / sw;
        markers.x_present = markers.y_present = true;
        markers.add(marker(fx, fy, 0, 0, true, 0));
        // Blocking is centred on the pixel nearest the computed centre, which may differ from the
        // peak (x, y).
        const int px = int(fx + 0.5f), py = int(fy + 0.5f);
        algo::for_disc_pixels(bkgr, roi, px, py, J, no_limit, [&](int i, int j) { C(i, j) = -1; });
        if (drawing) {
            draw_outline(data, x, y, J, 32768, &bkgr, &roi);
            if (px >= 0 && py >= 0 && px < nx && py < ny &&
                algo::processed(bkgr(px, py), roi(px, py)))
                data(px, py) = 65536;
        }
    }
}

void automark_prepare(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                      float bmr, int pos_neg) {
    algo::detail::require_masks(data, bkgr, roi);
    const int J = marker_half_size(bmr);
    float_store work;
    work = data;
    if (pos_neg == -1)
        turn_dark(work, bkgr, roi);
    scale_to_max(work, bkgr, roi, 65536);
    float_store copy;
    copy = work;
    float_store rings(data.size[0], data.size[1]);
    float_store ring_line;
    // A single size on a two-dimensional store: this always fails.
    ring_line.resize(8 * J + 4);
}

// Adds a frame of evenly spaced points just inside the image's border, as many per side as a
// square grid of the present markers would have. For 100 markers n is 10, giving 8 inner points on
// each side and 4 corners, 36 in all. If a check fails, the list is left as it was.
void add_frame_markers(qor::markersArray &markers, int width, int height) {
    const int N = markers.size();
    if (N < 9) {
        algo::report_always("Markers Number < 9");
        return;
    }
    if (width < 9) {
        algo::report_always("Horizontal Dimension < 9");
        return;
    }
    if (height < 9) {
        algo::report_always("Vertical Dimension < 9");
        return;
    }
    // N is at least 9, so n is at least 3 and the division by n - 1 below is never by zero.
    const int n = int(std::floor(std::sqrt(double(N)) + 0.5));
    // One pixel in from the last column and row, matching the 1 used on the opposite sides.
    const double w = width - 2, h = height - 2;
    // The ends 0 and n - 1 are left out because the corners are added once, after the loop. At
    // width 512 and n = 10 the first point lies at 510 / 9 = 56.67.
    for (int i = 1; i <= n - 2; ++i) {
        const double along = i * w / (n - 1), down = i * h / (n - 1);
        markers.add_xy(along, 1, true, 0);
        markers.add_xy(along, h, true, 0);
        markers.add_xy(1, down, true, 0);
        markers.add_xy(w, down, true, 0);
    }
    markers.add_xy(1, 1, true, 0);
    markers.add_xy(w, 1, true, 0);
    markers.add_xy(w, h, true, 0);
    markers.add_xy(1, h, true, 0);
}

void markers_clear(qor::markersArray &markers) {
    if (markers.size() >= 1)
        markers.clear();
}
