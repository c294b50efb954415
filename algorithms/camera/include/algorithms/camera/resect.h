#pragma once
// Camera resection: the camera that maps 3-D model markers onto their image
// markers, paired by position, on the sensor of a project camera (horizontal
// scale 1). Method 0 is a Tsai-type calibration for non-coplanar points with
// radial distortion, method 1 a direct linear fit of the rational model.
//
// Arrays shorter than their counts raise qor::IndexError.

#include "api/camera_features.h"
#include "api/markers.h"

#include <array>
#include <span>
#include <string>

// The resected camera: sensor position u = (a0 + a1 X + a2 Y + a3 Z) /
// (a4 + a5 X + a6 Y + a7 Z) per row, radial distortion d0, d1.
struct resect_camera {
    std::array<double, 8> x_row{};
    std::array<double, 8> y_row{};
    std::array<double, 2> distortion{};

    bool operator==(const resect_camera &) const = default;
};

// The projection of a model point to pixels: the rows, the distortion
// g = 1 / (1 + d0 r^2 + d1 r^4) of the undistorted radius r, then the sensor
// to pixels of the camera.
void project_resected_point(const qor::cameraFeatures &camera, const resect_camera &rows, double X,
                            double Y, double Z, double &x, double &y);

// Why the lists cannot be resected (different lengths, fewer than 9 active
// image markers), null when they can; and what a failed solver says.
const char *resection_refusal(const qor::markersArray &image_markers,
                              const qor::markersArray &model_markers);
extern const char *const resection_unsolved;

// Checks the lists (resection_refusal), solves by
// the method, refines when asked and, when interactive, shows the error report
// as a question whose answer is the result. Messages only when interactive.
// A method other than 0 and 1 throws qor::GenericError "Wrong resect type".
bool resect(const qor::markersArray &image_markers, const qor::markersArray &model_markers,
            const qor::cameraFeatures &camera, int method, bool optimise, resect_camera &rows,
            bool interactive, const std::string &title);

// The solvers take x and y in pixels, work on them as sensor coordinates in
// place and give them back in pixels before a true return. Only active pairs
// enter the systems.
bool tsai_resection(std::span<double> x, std::span<double> y, std::span<const bool> active,
                    std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                    int count, const qor::cameraFeatures &camera, resect_camera &rows);
// Rows with a7 = 1 and the distortion fitted in turn until the distortion
// settles; false when a first rational fit has no solution.
bool linear_resection(std::span<double> x, std::span<double> y, std::span<const bool> active,
                      std::span<const double> X, std::span<const double> Y,
                      std::span<const double> Z, int count, const qor::cameraFeatures &camera,
                      resect_camera &rows);

// Every point, active or not, through project_resected_point. True.
bool project_resected_points(std::span<const double> X, std::span<const double> Y,
                             std::span<const double> Z, int count,
                             const qor::cameraFeatures &camera, const resect_camera &rows,
                             std::span<double> x, std::span<double> y);

// The largest and average pixel errors over the pairs active in both flag
// lists, asked as a Yes/No question; the answer (false for count 0, without
// a question).
bool resection_report(std::span<const double> x, std::span<const double> y,
                      std::span<const bool> active, std::span<const double> x_projected,
                      std::span<const double> y_projected, std::span<const bool> active_projected,
                      int count, int degrees, const std::string &title);
