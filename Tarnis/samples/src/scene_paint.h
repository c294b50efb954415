#pragma once

// What the painted plate gives back: the true pressure over it, the paint's
// calibration, the markers painted on it, the paint's texture and the
// lighting that falls on it.
#include "samples/paint_scene.h"

#include <cstdint>
#include <vector>

namespace samples::detail {

// True when any of the realistic options is on.
bool realistic(const scene_params &p);

// The true pressure over the plate, smooth, about ±15 % around the reference.
double pressure_at(const scene_params &p, double u, double v);

// Calibration coefficients (p = A + B x + C x², in Pa) and the ratio R that
// gives back p: x = R f with f the root at the reference pressure.
struct calibration {
    double A, B, C, f;

    explicit calibration(const scene_params &p);
    double root(double pressure) const;
    double ratio(double pressure) const { return root(pressure) / f; }
    // dp / dR at the ratio R.
    double slope(double R) const { return f * (B + 2 * C * R * f); }
};

// The dark markers on the plate: soft spots (a Gaussian of sigma `spot`) or
// painted dots (a disc of `radius` whose edge is blurred over `edge`), all in
// mm; each darkens the paint by `depth` at its centre. The kind is chosen
// after the markers are added.
class marker_set {
  public:
    void add(double u, double v);
    void soft_spots(double sigma);
    void dots(double radius, double edge, double depth);
    // The factor on the paint's light at (u, v).
    double factor(double u, double v) const;
    std::size_t size() const { return u_.size(); }

  private:
    double reach() const;
    void rebuild();

    std::vector<double> u_, v_;
    double spot_ = 0, radius_ = 0, edge_ = 0, depth_ = 0.6;
    // Markers by cells of the plate, so a point looks only at its neighbours.
    double cell_ = 1;
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<int>> cells_;
};

// A paint texture: a sum of plane waves of wavelengths between two limits
// (mm), scaled to an rms of `amplitude`, the same for the same seed.
class paint_texture {
  public:
    paint_texture() = default;
    paint_texture(double shortest, double longest, double amplitude, std::uint64_t seed);
    double at(double u, double v) const;

  private:
    struct wave {
        double ku, kv, phase, weight;
    };
    std::vector<wave> waves_;
};

// The light that falls on the plate: a broad lamp spot, the same at wind off
// and on.
double light_on_plate(double u, double v);

// Uniform numbers in [0, 1) and Gaussian numbers from a counter, so that a
// pixel's value does not depend on the order in which pixels are made.
double hashed_uniform(std::uint64_t seed, std::uint64_t index);
double hashed_gaussian(std::uint64_t seed, std::uint64_t index);

} // namespace samples::detail
