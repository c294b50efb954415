#pragma once
// Refinement of a resected camera: the mean squared pixel distance between the
// measured and the projected markers is minimised by a Nelder-Mead simplex,
// then by the quasi-Newton method. Every evaluation is compared with the best
// so far; the best evaluated parameter set is the result.
//
// Parameter vector of 18: entry 2i is a_i of the x row, 2i + 1 a_i of the y
// row (i = 0 .. 7), 16 and 17 the distortion d0, d1.
//
// The state is one record for the process: not re-entrant, UI thread only.

#include "algorithms/camera/quasi_newton.h"
#include "algorithms/camera/resect.h"

#include "api/camera_features.h"

#include <array>
#include <span>
#include <vector>

struct refinement_state {
    // The calibration points: model positions and measured pixels.
    std::vector<double> X, Y, Z, x, y;
    int n = 0;
    // Sensor to pixels: x = sx u f + cx.
    double sx = 0, sy = 0, cx = 0, cy = 0;
    resect_camera current;
    resect_camera best;
    double best_value = 1e30;
};

// The refinement's record, and its load state (tests).
extern refinement_state Refinement;
void reset_refinement_state();

// Refines rows and distortion from the n points (every pair takes part). The
// caller's camera is replaced only when the best value is at most the start's
// value, and never when no evaluation came below 1e30.
void refine_calibration(std::span<const double> X, std::span<const double> Y,
                        std::span<const double> Z, std::span<const double> x,
                        std::span<const double> y, int n, const qor::cameraFeatures &camera,
                        resect_camera &rows);

// Loads the vector as the current set and gives the mean squared distance over
// the stored points (denominators below 1e-30 in magnitude kept at +-1e-30);
// a value below the best becomes the best, with its set.
double calibration_objective(std::span<const double> parameters);

void load_parameters(std::span<const double> parameters); // 18 values
void store_parameters(std::span<double> parameters);      // 18 values
// 11 values: a0x a0y a1x a1y a2x a2y a3x a3y, then a4, a5, a6 for both rows;
// a7 = 1 and no distortion.
void load_parameters_short(std::span<const double> parameters);
void save_best_parameters();    // best set = current
void restore_best_parameters(); // current = best; the best value stays

// The simplex: a vertex per column of up to 20 parameters, and their values.
struct simplex_table {
    static constexpr int max_parameters = 20;
    std::array<double, max_parameters *(max_parameters + 1)> vertices{};
    std::array<double, max_parameters + 1> values{};

    double *vertex(int k) { return vertices.data() + std::size_t(k) * max_parameters; }
    const double *vertex(int k) const { return vertices.data() + std::size_t(k) * max_parameters; }
};

// Nelder-Mead from x with the steps q s_i, until every parameter's spread over
// the vertices is at most t_i or after `limit` steps; x gets the best vertex.
// Returns the number of steps made. n is at most 20.
int simplex_minimize(const objective_function &f, int n, std::span<double> x,
                     std::span<const double> s, double q, int limit, std::span<const double> t);
// One step on a sorted table: reflection, expansion, contraction or shrink.
void simplex_step(const objective_function &f, simplex_table &table, int n);
// The mean of vertices 0 .. n - 1.
void simplex_centroid(const simplex_table &table, int n, std::span<double> centroid);
// Vertices ordered by value, ascending; the first of equal values comes first.
void simplex_sort(simplex_table &table, int n);
