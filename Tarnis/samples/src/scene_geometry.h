#pragma once

// The geometry of the synthetic paint test: the plate, the camera that sees
// it, the model's pose at wind on, the second sensor behind a beam splitter,
// and the plate point behind every pixel of an image.
#include "algorithms/camera/resect.h"
#include "api/camera_features.h"

#include <functional>
#include <vector>

namespace samples::detail {

constexpr double pi = 3.14159265358979323846;
// The plate: span u in [-400, 400] mm, chord v in [-150, 150] mm.
constexpr double half_span = 400, half_chord = 150;

double plate_z(double u, double v);
bool on_plate(double u, double v);

// A rigid motion of the model: a turn about an axis through the plate's
// centre, then a move (mm, model axes).
struct pose {
    double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double T[3] = {0, 0, 0};

    // The turn by `degrees` about the axis (normalised here).
    static pose turned(double ax, double ay, double az, double degrees);
    void apply(double &X, double &Y, double &Z) const;
};

// The camera and its pose; pixels of the distortion-free image.
struct view {
    qor::cameraFeatures camera;
    resect_camera rows;
    double a2 = 0, a4 = 0;

    view(int nx, int ny, double corner);

    void project(double u, double v, double &x, double &y) const;
    void project(const pose &p, double u, double v, double &x, double &y) const;
    // The plate point seen at the distortion-free pixel, from a nearby guess.
    void trace(const pose &p, double x, double y, double &u, double &v) const;
    // Recorded position of a distortion-free one, and back (the correction's model).
    void distort(double &x, double &y) const;
    void undistort(double &x, double &y) const;
    // Millimetres on the plate per pixel near its centre.
    double mm_per_pixel() const;
};

// The pose that moves the plate's centre by (shift_x, shift_y) pixels in the
// distortion-free image after turning it by `degrees` about the axis.
pose wind_on_pose(const view &cam, double shift_x, double shift_y, double ax, double ay, double az,
                  double degrees);

// Where a pixel of a sensor lies on the first sensor: a turn by `degrees`
// about the image centre, then an offset in pixels. The identity for the
// first sensor itself.
struct sensor_frame {
    double c = 1, s = 0, ox = 0, oy = 0, dx = 0, dy = 0;

    sensor_frame() = default;
    sensor_frame(int nx, int ny, double degrees, double offset_x, double offset_y);
    void to_first(double &x, double &y) const;
    void from_first(double &x, double &y) const;
};

// The plate point behind every pixel of an image.
struct traced {
    std::vector<double> u, v;
    std::vector<char> hit;
};

struct trace_request {
    const view *cam = nullptr;
    const pose *at = nullptr;
    const sensor_frame *sensor = nullptr;
    int nx = 0, ny = 0;
    // The whole image moved by this (the easy sample's motion).
    double shift_x = 0, shift_y = 0;
    // Recorded pixels, through the lens; false: the distortion-free image.
    bool recorded = true;
};

traced trace_image(const trace_request &r);

// Runs body(y0, y1) over row bands on a few threads; rows are independent.
void for_rows(int ny, const std::function<void(int, int)> &body);

} // namespace samples::detail
