#pragma once
// Synthetic images of marker spots at known sub-pixel centres, for the marker
// searches and the marker fill-ups (tests and benchmarks).

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

#include <cmath>
#include <random>
#include <vector>

namespace samples {

enum class spot_shape { gauss, disc };

struct spot_recipe {
    int nx = 512, ny = 512;
    int count = 100;
    spot_shape shape = spot_shape::gauss;
    double size = 1.25;        // the Gaussian's sigma, or the disc's radius
    int polarity = 1;          // 1 bright spots, -1 dark ones
    float ground = 100.0f;     // level at the image's centre
    float ramp = 0.0f;         // ground slope per pixel along x and y
    float contrast = 100.0f;   // height of a spot's peak over its ground
    std::vector<float> scales; // when set, spot k's contrast is times scales[k % size]
    float noise = 0.0f;        // sigma of added Gaussian noise
    double separation = 20.0;  // least distance between centres
    double border = 16.0;      // least distance of a centre from each edge
    unsigned seed = 7;
};

struct spot_image {
    float_store data;
    bool_store bkgr, roi; // no background, all inside the ROI
    std::vector<double> cx, cy;
};

// Fraction of the pixel (x, y) covered by the disc, from 8 x 8 samples.
inline double disc_cover(double x, double y, double cx, double cy, double r) {
    int in = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const double dx = x - 0.5 + (i + 0.5) / 8.0 - cx;
            const double dy = y - 0.5 + (j + 0.5) / 8.0 - cy;
            in += dx * dx + dy * dy <= r * r;
        }
    return in / 64.0;
}

// Centres drawn at random, at least `separation` apart and `border` inside;
// fewer than count when they do not fit.
inline spot_image make_spot_image(const spot_recipe &r) {
    spot_image s{float_store(r.nx, r.ny), bool_store(r.nx, r.ny), bool_store(r.nx, r.ny), {}, {}};
    s.bkgr.fill(false);
    s.roi.fill(true);
    std::mt19937 rng(r.seed);
    std::uniform_real_distribution<double> ux(r.border, r.nx - 1 - r.border);
    std::uniform_real_distribution<double> uy(r.border, r.ny - 1 - r.border);
    for (int tries = 0; int(s.cx.size()) < r.count && tries < 100000; ++tries) {
        const double x = ux(rng), y = uy(rng);
        bool clear = true;
        for (std::size_t k = 0; k < s.cx.size() && clear; ++k)
            clear = std::hypot(s.cx[k] - x, s.cy[k] - y) >= r.separation;
        if (clear) {
            s.cx.push_back(x);
            s.cy.push_back(y);
        }
    }
    std::vector<double> level(std::size_t(r.nx) * r.ny, 0.0);
    const int reach = int(std::ceil(r.shape == spot_shape::gauss ? 5 * r.size : r.size + 1));
    for (std::size_t k = 0; k < s.cx.size(); ++k) {
        const double a = r.scales.empty() ? 1.0 : r.scales[k % r.scales.size()];
        const int x0 = int(std::floor(s.cx[k])), y0 = int(std::floor(s.cy[k]));
        for (int y = std::max(0, y0 - reach); y <= std::min(r.ny - 1, y0 + reach + 1); ++y)
            for (int x = std::max(0, x0 - reach); x <= std::min(r.nx - 1, x0 + reach + 1); ++x) {
                const double dx = x - s.cx[k], dy = y - s.cy[k];
                level[std::size_t(y) * r.nx + x] +=
                    a * (r.shape == spot_shape::gauss
                             ? std::exp(-(dx * dx + dy * dy) / (2 * r.size * r.size))
                             : disc_cover(x, y, s.cx[k], s.cy[k], r.size));
            }
    }
    std::normal_distribution<float> noise(0.0f, r.noise > 0 ? r.noise : 1.0f);
    for (int y = 0; y < r.ny; ++y)
        for (int x = 0; x < r.nx; ++x) {
            const float ground = r.ground + r.ramp * float(x - r.nx / 2 + y - r.ny / 2);
            float v = ground + float(r.polarity * r.contrast * level[std::size_t(y) * r.nx + x]);
            if (r.noise > 0)
                v += noise(rng);
            s.data(x, y) = v;
        }
    return s;
}

// Active markers at the spot centres moved by (dx, dy); ids count from 1.
inline qor::markersArray markers_at_spots(const spot_image &s, double dx = 0, double dy = 0) {
    qor::markersArray m;
    for (std::size_t k = 0; k < s.cx.size(); ++k)
        m.add_xy(s.cx[k] + dx, s.cy[k] + dy, true, int(k) + 1);
    return m;
}

// Active markers 0.3 to 0.4 px off each centre, each in a random direction
// (fixed seed): starting points for the marker revisions.
inline qor::markersArray markers_near_spots(const spot_image &s, unsigned seed = 13) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> off(0.3, 0.4), angle(0, 6.283185307179586);
    qor::markersArray m;
    for (std::size_t k = 0; k < s.cx.size(); ++k) {
        const double d = off(rng), a = angle(rng);
        m.add_xy(s.cx[k] + d * std::cos(a), s.cy[k] + d * std::sin(a), true, int(k) + 1);
    }
    return m;
}

// How well a set of found positions matches the true centres: a centre is
// found when a position lies within 1 px of it; every position near no centre
// is extra.
struct spot_score {
    int found = 0, extra = 0;
    double mean_error = 0, max_error = 0;
    double found_rate(const spot_image &s) const {
        return s.cx.empty() ? 1.0 : double(found) / double(s.cx.size());
    }
};

inline spot_score score_positions(const spot_image &s, const std::vector<double> &x,
                                  const std::vector<double> &y) {
    spot_score sc;
    for (std::size_t k = 0; k < s.cx.size(); ++k) {
        double best = 1e30;
        for (std::size_t m = 0; m < x.size(); ++m)
            best = std::min(best, std::hypot(x[m] - s.cx[k], y[m] - s.cy[k]));
        if (best <= 1.0) {
            ++sc.found;
            sc.mean_error += best;
            sc.max_error = std::max(sc.max_error, best);
        }
    }
    for (std::size_t m = 0; m < x.size(); ++m) {
        bool near = false;
        for (std::size_t k = 0; k < s.cx.size() && !near; ++k)
            near = std::hypot(x[m] - s.cx[k], y[m] - s.cy[k]) <= 1.0;
        sc.extra += !near;
    }
    if (sc.found)
        sc.mean_error /= sc.found;
    return sc;
}

// The same for the positions of a marker set.
inline spot_score score_markers(const spot_image &s, const qor::markersArray &m) {
    std::vector<double> x, y;
    for (const marker &k : m.markers) {
        x.push_back(k.x);
        y.push_back(k.y);
    }
    return score_positions(s, x, y);
}

// Gaussian spots of sigma on a flat ground, 24 px apart and 14 px inside.
inline spot_image spaced_spots(int side, int count, double sigma, std::vector<float> scales = {},
                               int polarity = 1, unsigned seed = 7) {
    spot_recipe r;
    r.nx = r.ny = side;
    r.count = count;
    r.size = sigma;
    r.scales = std::move(scales);
    r.polarity = polarity;
    r.separation = 24;
    r.border = 14;
    r.seed = seed;
    return make_spot_image(r);
}

// The distance from (x, y) to the nearest of the markers from index `from` on.
inline double nearest_marker(const qor::markersArray &m, double x, double y, std::size_t from = 0) {
    double best = 1e30;
    for (std::size_t k = from; k < m.markers.size(); ++k)
        best = std::min(best, std::hypot(m.markers[k].x - x, m.markers[k].y - y));
    return best;
}

} // namespace samples
