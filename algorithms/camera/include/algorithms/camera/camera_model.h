#pragma once
// The camera model of the two-camera calibration and deformation: a rational
// projection per image axis with a two-term radial distortion, on the fixed
// reference sensor or on the sensor of a camera being calibrated; its fit to
// marker pairs, projection and the fit's error statistics. The state of the
// last fit lives with the caller.
//
// Arrays shorter than their counts raise qor::IndexError.

#include <array>
#include <span>

// The sensor of the pixel conversions. The two-camera numerics keep to the
// built-in ReferenceSensor; the forms taking a sensor convert through a
// camera's own values.
struct reference_sensor {
    double dx, dy; // pixel pitch
    int ncx, ncy;  // sensor elements per line and column
    int nfx, nfy;  // image pixels per line and column
    double cx, cy; // optical centre in pixels
};
inline constexpr reference_sensor ReferenceSensor{.dx = 6e-06,
                                                  .dy = 6e-06,
                                                  .ncx = 1536,
                                                  .ncy = 1024,
                                                  .nfx = 1536,
                                                  .nfy = 1024,
                                                  .cx = 768.0,
                                                  .cy = 512.0};

// xu = (a0 + a1 X + a2 Y + a3 Z) / (a4 + a5 X + a6 Y + a7 Z), yu alike with b;
// then the distortion f = 1 / (1 + k1 ru^2 + k2 ru^4) and the sensor-to-pixel step.
struct camera_model {
    std::array<double, 8> a{};
    std::array<double, 8> b{};
    double k1 = 0;
    double k2 = 0;

    bool operator==(const camera_model &) const = default;
};

// The last calibration_errors: the largest residuals with their 0-based pair
// positions, and the average errors.
struct calibration_error_stats {
    double x_max = 0;
    int x_max_at = 0;
    double y_max = 0;
    int y_max_at = 0;
    double x_average = 0;
    double y_average = 0;

    bool operator==(const calibration_error_stats &) const = default;
};

// Pixels to sensor coordinates of ReferenceSensor with the horizontal scale s,
// and back. Input and output may be the same arrays. 0 for count 0, else 1.
int pixel_to_sensor(std::span<const double> x, std::span<const double> y, int count, double s,
                    std::span<double> x_out, std::span<double> y_out);
int sensor_to_pixel(std::span<const double> x, std::span<const double> y, int count, double s,
                    std::span<double> x_out, std::span<double> y_out);
// The same on the sensor given.
int pixel_to_sensor(const reference_sensor &sensor, std::span<const double> x,
                    std::span<const double> y, int count, double s, std::span<double> x_out,
                    std::span<double> y_out);
int sensor_to_pixel(const reference_sensor &sensor, std::span<const double> x,
                    std::span<const double> y, int count, double s, std::span<double> x_out,
                    std::span<double> y_out);

// Fits the model to the image points (pixels) and their 3-D points, every pair
// used: two passes of rational fits with a radial fit between them. The image
// points go to sensor coordinates in place and back. A failed solve leaves its
// coefficients as they were (zero in the first pass); a7 = b7 = 1 after a fit.
// Count 0 leaves the model unchanged. Returns 1.
int fit_camera_model(std::span<double> x, std::span<double> y, std::span<const double> X,
                     std::span<const double> Y, std::span<const double> Z, int count,
                     camera_model &model);
// The same on the sensor given.
int fit_camera_model(const reference_sensor &sensor, std::span<double> x, std::span<double> y,
                     std::span<const double> X, std::span<const double> Y,
                     std::span<const double> Z, int count, camera_model &model);

// The model's pixel positions of 3-D points. project_with_camera_model gives 0
// for count 0, else 1; project_points always true.
bool project_points(std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                    int count, const camera_model &model, std::span<double> x, std::span<double> y);
int project_with_camera_model(const camera_model &model, std::span<const double> X,
                              std::span<const double> Y, std::span<const double> Z, int count,
                              std::span<double> x, std::span<double> y);
// The same on the sensor given.
bool project_points(const reference_sensor &sensor, std::span<const double> X,
                    std::span<const double> Y, std::span<const double> Z, int count,
                    const camera_model &model, std::span<double> x, std::span<double> y);
int project_with_camera_model(const reference_sensor &sensor, const camera_model &model,
                              std::span<const double> X, std::span<const double> Y,
                              std::span<const double> Z, int count, std::span<double> x,
                              std::span<double> y);

// Residual statistics of a fit with p parameters. A residual of exactly 0 never
// becomes the largest, so the positions may stay those of the previous call.
// Averages are sqrt(sum / (count - p)), or the sums themselves when count <= p.
// Count 0: 0, the statistics unchanged; else 1.
int calibration_errors(std::span<const double> x, std::span<const double> y,
                       std::span<const double> x_projected, std::span<const double> y_projected,
                       int count, int p, calibration_error_stats &stats);
