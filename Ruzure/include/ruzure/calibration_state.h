#pragma once

// The calibration state of the camera being calibrated: the image library's
// refinement record (pairs, pixel scale and centre, current and best model,
// best value) with this module's own part beside it: the evaluation counters,
// the computed pixels, the error record and the camera copy. The 11-parameter
// form of the model (one shared denominator a4 + a5 X + a6 Y + Z, no radial
// term) is what the refinement methods see.
//
// One state for the process: not re-entrant, UI thread only.
#include "algorithms/camera/calibration_refinement.h"
#include "algorithms/camera/camera_model.h"

#include "api/camera_features.h"

#include <array>
#include <span>

namespace ruzure {

constexpr int max_calibration_pairs = 2048;
constexpr int short_parameter_count = 11;
constexpr int full_parameter_count = 18;

struct calibration_state {
    int evaluations = 0;        // objective evaluations since the last reset
    int evaluation_at_best = 0; // the counter when the best value was last lowered
    std::array<double, max_calibration_pairs> x_computed{};
    std::array<double, max_calibration_pairs> y_computed{};
    calibration_error_stats errors;
    reference_sensor camera = ReferenceSensor;
};

// This module's part; the rest is the image library's Refinement.
extern calibration_state Calibration;

// Both parts back to their start (no pairs, best value 1e30, counters 0).
void reset_calibration_state();

// A camera record as the sensor of the pixel conversions.
reference_sensor sensor_of(const qor::cameraFeatures &camera);
// The camera copy, and the scale sx = nfx / (ncx dx), sy alike, and centre.
void set_calibration_camera(const qor::cameraFeatures &camera);
// The n pairs: measured pixels (y counted from the bottom) and model points.
// More than max_calibration_pairs, or a span shorter than n, raise
// qor::IndexError and leave the pairs as they were.
void set_calibration_points(std::span<const double> x, std::span<const double> y,
                            std::span<const double> X, std::span<const double> Y,
                            std::span<const double> Z, int n);

// a0x a0y a1x a1y a2x a2y a3x a3y, then a4x, a5x, a6x as the shared a4, a5, a6.
void store_parameters_short(std::span<double> parameters);
// The best model = the current one.
inline void keep_best_parameters() {
    save_best_parameters();
}

// The objective of the refinement methods: the mean squared pixel distance
// of the pairs under the 11-entry vector, which becomes the current model. The
// computed pixels are refreshed, the counter counts the call, and a strictly
// lower value becomes the best with its model and count. A denominator below
// 1e-30 in magnitude is taken as +-1e-30 (+ for 0). Without pairs the value is
// 0. Allocates nothing.
double dlt_objective(std::span<const double> parameters);
// The same through the full projection (two denominators, the radial factor):
// equal up to rounding once the vector is loaded.
double dlt_objective_full_form(std::span<const double> parameters);

// The computed pixels of every pair under the current model, with the x row's
// denominator and no radial factor.
void project_calibration_points();

// min(1, |1 - Syc Sxc / (Sym Sxm)|^(1/4) / n): the squared deviations of the
// measured (m) and computed (c) pixels from the measured means. 0 without
// pairs; 1 when the measured pixels do not spread.
double pearson_correlation(int n, std::span<const double> x, std::span<const double> y,
                           std::span<const double> x_computed, std::span<const double> y_computed);
// Over the pairs and computed pixels of the state.
double pearson_correlation();

} // namespace ruzure
