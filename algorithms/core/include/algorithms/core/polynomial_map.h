#pragma once
// Two-dimensional polynomial maps of up to third order, the process-wide map
// state that the transform and marker alignment operations write, the residual
// statistics of a map over point pairs and the least-squares fit of a map.

#include <span>

// Terms in order: 0: 1, 1: x, 2: y, 3: x*y, 4: x^2, 5: y^2, 6: x^2*y, 7: x*y^2,
// 8: x^3, 9: y^3.
inline void poly_map_terms(double x, double y, double t[10]) {
    const double xx = x * x, yy = y * y;
    t[0] = 1.0;
    t[1] = x;
    t[2] = y;
    t[3] = x * y;
    t[4] = xx;
    t[5] = yy;
    t[6] = xx * y;
    t[7] = x * yy;
    t[8] = xx * x;
    t[9] = yy * y;
}

// A term count says how much of a map is used: 0 identity (nothing stored is
// read), 1 shift (the coefficients of x and y taken as 1), 3 affine,
// 6 quadratic, 10 cubic. No other count is valid.
inline bool poly_map_terms_valid(int terms) {
    return terms == 0 || terms == 1 || terms == 3 || terms == 6 || terms == 10;
}

// One map: the coefficients of the new x and of the new y in term order.
struct poly_map2d {
    double cx[10];
    double cy[10];

    // Writes the point carried through the first `terms` terms; an invalid
    // term count leaves both outputs untouched. Allocates nothing.
    void eval(int terms, double x, double y, double &new_x, double &new_y) const {
        switch (terms) {
        case 0:
            new_x = x;
            new_y = y;
            return;
        case 1:
            new_x = cx[0] + x;
            new_y = cy[0] + y;
            return;
        case 3:
            new_x = cx[0] + cx[1] * x + cx[2] * y;
            new_y = cy[0] + cy[1] * x + cy[2] * y;
            return;
        case 6:
            sum<6>(x, y, new_x, new_y);
            return;
        case 10:
            sum<10>(x, y, new_x, new_y);
            return;
        default:
            return;
        }
    }

  private:
    template <int T> void sum(double x, double y, double &new_x, double &new_y) const {
        double t[10];
        poly_map_terms(x, y, t);
        double sx = cx[0], sy = cy[0];
        for (int k = 1; k < T; ++k) {
            sx += cx[k] * t[k];
            sy += cy[k] * t[k];
        }
        new_x = sx;
        new_y = sy;
    }
};

// The process-wide map state. Each module that links the image library keeps
// its own copy. At load every map is the identity and the term count is 3;
// nothing resets them afterwards.
//
// forward_map: carries a pixel of the result to the source position sampled
//   when an image is resampled; the residual statistics measure it.
// inverse_map: carries markers and point sets to their place in the result.
// The three fits keep the last stored affine, quadratic and cubic fits.
extern poly_map2d forward_map;
extern poly_map2d inverse_map;
extern poly_map2d affine_fit;
extern poly_map2d quadratic_fit;
extern poly_map2d cubic_fit;
// The term count in force for forward_map and inverse_map.
extern int map_term_count;

// Evaluators: callers pass map_term_count to the first two.
inline void poly_map_eval(int terms, double x, double y, double &new_x, double &new_y) {
    forward_map.eval(terms, x, y, new_x, new_y);
}
inline void poly_map_eval_inverse(int terms, double x, double y, double &new_x, double &new_y) {
    inverse_map.eval(terms, x, y, new_x, new_y);
}
inline void poly_map_eval_affine(double x, double y, double &new_x, double &new_y) {
    affine_fit.eval(3, x, y, new_x, new_y);
}
inline void poly_map_eval_quadratic(double x, double y, double &new_x, double &new_y) {
    quadratic_fit.eval(6, x, y, new_x, new_y);
}
inline void poly_map_eval_cubic(double x, double y, double &new_x, double &new_y) {
    cubic_fit.eval(10, x, y, new_x, new_y);
}

// Lengths of the residuals of forward_map over n pairs: their mean, the root
// of their sum of squares over n - 1 (not a deviation about the mean) and the
// largest. Flag 1, with no other output written, when n is smaller than the
// term count or the term count is invalid; else 0.
void poly_map_residuals(std::span<const double> x, std::span<const double> y,
                        std::span<const double> target_x, std::span<const double> target_y, int n,
                        int terms, double &mean, double &rms, double &max, int &flag);
// The same for another map.
void poly_map_residuals(const poly_map2d &map, std::span<const double> x, std::span<const double> y,
                        std::span<const double> target_x, std::span<const double> target_y, int n,
                        int terms, double &mean, double &rms, double &max, int &flag);

// Residual statistics of one coordinate, with the first pair that reached the
// largest residual (its fields stay as they were when every residual is 0).
struct axis_residuals {
    double mean;
    double rms;
    double max;
    double x;
    double y;
    double target_x;
    double target_y;
};

// As poly_map_residuals, per coordinate (|new x - target x|, |new y - target y|).
void poly_map_residuals_xy(std::span<const double> x, std::span<const double> y,
                           std::span<const double> target_x, std::span<const double> target_y,
                           int n, int terms, axis_residuals &dx, axis_residuals &dy, int &flag);

// Least-squares map of `terms` terms from the points to their targets. Clears
// all ten coefficients of each output first; term count 0 gives the identity
// without looking at the points; with 1 term the constant is the targets' mean.
// The y solve runs only after the x solve succeeded; true when both succeed.
// An invalid term count gives false with the cleared outputs.
bool fit_poly_map(std::span<const double> x, std::span<const double> y,
                  std::span<const double> target_x, std::span<const double> target_y, int n,
                  int terms, std::span<double, 10> cx, std::span<double, 10> cy);
