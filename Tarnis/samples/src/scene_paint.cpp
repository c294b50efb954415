/*
 * Models what the painted plate does at a point (u, v) in mm: its true pressure, the root and
 * ratio the calibration gives for a pressure, and the factors from markers, texture and lamp. A
 * marker_set needs its markers added first, then soft_spots or dots, which build the cell table
 * that factor reads. Random numbers are hashed from a seed and an index, so no generator state is
 * shared and evaluation order does not matter.
 */
#include "scene_paint.h"

#include "scene_geometry.h"

#include <algorithm>
#include <cmath>

namespace samples::detail {

bool realistic(const scene_params &p) {
    return p.marker_size > 0 || p.find_markers || p.sensor || p.texture || p.rigid_motion ||
           p.camera_noise;
}

double pressure_at(const scene_params &p, double u, double v) {
    const double s = u / half_span, c = v / half_chord;
    return p.p_ref *
           (1 + 0.09 * std::sin(pi * s / 2 + 0.3) * std::cos(pi * c / 2) - 0.05 * s * s + 0.04 * c);
}

calibration::calibration(const scene_params &p) {
    if (p.calibration == 1)
        A = 0.2 * p.p_ref, B = 0.8 * p.p_ref, C = 0;
    else
        A = 0.1 * p.p_ref, B = 0.7 * p.p_ref, C = 0.2 * p.p_ref;
    // Needs A, B and C set, as root reads them. They add up to p_ref in both cases, so f is 1 up
    // to rounding; the quadratic, per unit of p_ref: sqrt(0.49 + 0.72) = 1.1, then (1.1 - 0.7) /
    // 0.4 = 1.
    f = root(p.p_ref);
}

double calibration::root(double pressure) const {
    if (C == 0)
        return (pressure - A) / B;
    // The root on the rising branch. C = 0 is taken above because this formula would divide by
    // zero.
    return (std::sqrt(B * B - (A - pressure) * 4 * C) - B) / (2 * C);
}

void marker_set::add(double u, double v) {
    u_.push_back(u);
    v_.push_back(v);
}

void marker_set::soft_spots(double sigma) {
    spot_ = sigma, radius_ = 0;
    rebuild();
}

void marker_set::dots(double radius, double edge, double depth) {
    spot_ = 0, radius_ = radius, edge_ = edge, depth_ = depth;
    rebuild();
}

double marker_set::reach() const {
    return spot_ > 0 ? 4 * spot_ : radius_ + 8 * edge_;
}

void marker_set::rebuild() {
    // A cell is at least as wide as a marker's reach, so factor finds what it needs in the 3 by 3
    // cells around a point. With sigma 2 the reach and the cell are 8 mm, giving 105 columns, and
    // u = -400 falls in column 2.
    cell_ = std::max(reach(), 1.0);
    columns_ = int(std::ceil(2 * (half_span + 2 * cell_) / cell_)) + 1;
    rows_ = int(std::ceil(2 * (half_chord + 2 * cell_) / cell_)) + 1;
    cells_.assign(std::size_t(columns_) * rows_, {});
    for (std::size_t k = 0; k < u_.size(); ++k) {
        const int i = std::clamp(int((u_[k] + half_span + 2 * cell_) / cell_), 0, columns_ - 1);
        const int j = std::clamp(int((v_[k] + half_chord + 2 * cell_) / cell_), 0, rows_ - 1);
        cells_[std::size_t(j) * columns_ + i].push_back(int(k));
    }
}

double marker_set::factor(double u, double v) const {
    // Floor, not truncation: a point left of the table must get a negative index, not column 0.
    const int i = int(std::floor((u + half_span + 2 * cell_) / cell_));
    const int j = int(std::floor((v + half_chord + 2 * cell_) / cell_));
    int near[16], count = 0;
    for (int b = j - 1; b <= j + 1; ++b)
        for (int a = i - 1; a <= i + 1; ++a)
            if (a >= 0 && b >= 0 && a < columns_ && b < rows_)
                for (int k : cells_[std::size_t(b) * columns_ + a])
                    if (count < 16)
                        near[count++] = k;
    // In the markers' order, as one pass over all of them would take them.
    std::sort(near, near + count);
    double g = 1;
    const double r2 = reach() * reach();
    for (int n = 0; n < count; ++n) {
        const double du = u - u_[std::size_t(near[n])], dv = v - v_[std::size_t(near[n])];
        const double d2 = du * du + dv * dv;
        if (d2 >= r2)
            continue;
        if (spot_ > 0)
            g *= 1 - 0.6 * std::exp(-d2 / (2 * spot_ * spot_));
        else
            g *= 1 - depth_ / (1 + std::exp((std::sqrt(d2) - radius_) / edge_));
    }
    return g;
}

paint_texture::paint_texture(double shortest, double longest, double amplitude,
                             std::uint64_t seed) {
    const int count = 24;
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        // Wavelengths spread evenly in their logarithm, directions at random.
        const double t = hashed_uniform(seed, 4 * k), a = 2 * pi * hashed_uniform(seed, 4 * k + 1);
        // With limits 2 and 32 mm, t = 0.5 gives 8 mm.
        const double length = shortest * std::pow(longest / shortest, t);
        const double w = 0.5 + hashed_uniform(seed, 4 * k + 2);
        waves_.push_back({2 * pi / length * std::cos(a), 2 * pi / length * std::sin(a),
                          2 * pi * hashed_uniform(seed, 4 * k + 3), w});
        sum += w * w / 2;
    }
    // A cosine of weight w has mean square w * w / 2, so this brings the sum's rms to the
    // amplitude.
    const double scale = amplitude / std::sqrt(sum);
    for (wave &w : waves_)
        w.weight *= scale;
}

double paint_texture::at(double u, double v) const {
    double t = 1;
    for (const wave &w : waves_)
        t += w.weight * std::cos(w.ku * u + w.kv * v + w.phase);
    return t;
}

double light_on_plate(double u, double v) {
    const double su = (u - 120) / 420, sv = (v + 40) / 260;
    return 0.62 + 0.38 * std::exp(-(su * su + sv * sv)) + 0.04 * u / half_span;
}

namespace {

std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

double hashed_uniform(std::uint64_t seed, std::uint64_t index) {
    // The seed is mixed before the index goes in; a bare seed ^ index would give seed 1, index 2
    // the same number as seed 2, index 1. The shift leaves 53 bits, which a double holds exactly,
    // so the result stays below 1.
    return double(mix(mix(seed) ^ index) >> 11) * 0x1.0p-53;
}

double hashed_gaussian(std::uint64_t seed, std::uint64_t index) {
    // Box-Muller on two uniforms of the index; the first is kept above 0.
    const double a = 1 - hashed_uniform(seed, 2 * index), b = hashed_uniform(seed, 2 * index + 1);
    return std::sqrt(-2 * std::log(a)) * std::cos(2 * pi * b);
}

} // namespace samples::detail
