#pragma once
// An image held as B-spline coefficients of degree 2 to 5, evaluated at real
// positions with mirror boundaries. Used by the resection's alignment, the lens
// correction and plug-ins, so it writes nothing but its one complaint (to the
// standard output) and reaches no message or window code.

#include "api/array_store.h"

#include <cstddef>
#include <vector>

// The coefficients are the base: nx x ny, indexed like the source (x along a row).
class spline_image : public qor::arrayStore<double, 2> {
  public:
    using line = qor::arrayStore<double, 1>;
    using float_pairs = qor::arrayStore<qor::idx<2, float>, 2>;
    using double_pairs = qor::arrayStore<qor::idx<2, double>, 2>;

    // Tolerance of the causal initialisation: 2^-52.
    static constexpr double tolerance = 2.220446049250313e-16;

    // Work lines of the transfers below; a fill converts its rows and columns in
    // blocks without them and leaves both empty. The members are
    // destroyed in reverse order: poles, row line, column line, coefficients.
    line column_line;
    line row_line;
    int degree = 0;
    std::vector<double> poles;

    spline_image() = default;
    spline_image(const spline_image &) = delete;
    spline_image &operator=(const spline_image &) = delete;

    // Coefficients of the given degree from an image's float data (a buffer of
    // the same shape is reused). A degree outside 2 ... 5 fills with the
    // degree-5 poles; evaluation then complains.
    void assign(const qor::arrayStore<float, 2> &source, int degree);
    // The same from component 0 or 1 of a two-component image (another component
    // raises qor::IndexError before anything changes).
    void assign_channel(const float_pairs &source, int degree, int component);
    void assign_channel(const double_pairs &source, int degree, int component);

    // The interpolated value at (x, y) in the source's pixel coordinates. An
    // empty object, or a position that is not finite or beyond 1e15 pixels,
    // gives 0; an invalid degree writes "Invalid spline degree\n" to the
    // standard output and gives 0.
    double interpolated_value(double x, double y) const;
    // interpolated_value(xs[k], ys[k]) into out[k] for every k < n, bit for
    // bit, without a call per position.
    void interpolated_values(const double *xs, const double *ys, int n, double *out) const;

    // Values at every (xs(i), ys(j)) of a grid into out (resized to the grid's
    // shape): the sums and their order are interpolated_value's, bit for bit, but
    // the weights and mirrored indexes are formed once per column and row, and the
    // sums along x of a coefficient row are kept for the neighbouring rows. An invalid degree
    // complains once. The object itself as out raises qor::IndexError.
    void grid_values(const line &xs, const line &ys, qor::arrayStore<double, 2> &out) const;

    // The prefilter's poles for the stored degree.
    void set_poles();
    // In-place conversion of one line of samples into coefficients.
    static void convert_to_coefficients(line &c, const std::vector<double> &poles,
                                        double tolerance);
    // c[0] of the causal recursion for mirror boundaries.
    static double initial_causal_coefficient(const line &c, double z, double tolerance);
    // c[N-1] of the anti-causal recursion; a line of one sample keeps it.
    static double initial_anticausal_coefficient(const line &c, double z);

    // Row y of the source (as wide as the coefficients) into the row line,
    // widened to double. The transfers size the line they fill, and raise
    // qor::IndexError for a row or column outside or a line of another length.
    void get_row(const qor::arrayStore<float, 2> &source, int y);
    void get_row(const float_pairs &source, int y, int component);
    void get_row(const double_pairs &source, int y, int component);
    // The row line into coefficient row y.
    void put_row(int y);
    // Coefficient column x into the column line, and back.
    void get_column(int x);
    void put_column(int x);

  private:
    // Lines converted side by side in a fill (rows, columns).
    static constexpr int line_block = 16;
    static constexpr int column_block = 64;
    // Columns of a row block moved in or out of its lanes at a time.
    static constexpr int transpose_piece = 64;

    template <class Source, class Read> void fill(const Source &source, int degree, Read read);
    static void convert_lanes(double *p, int n, std::ptrdiff_t step, int lanes,
                              const std::vector<double> &poles, double tolerance);
    static void convert_lanes_wide(double *p, int n, std::ptrdiff_t step, int lanes,
                                   const double *poles, int pole_count, double tolerance);
    static int causal_horizon(int n, double z, double tolerance);
    static double causal_start(const double *p, int n, std::ptrdiff_t step, double z,
                               double tolerance);
    static double anticausal_start(const double *p, int n, std::ptrdiff_t step, double z);
};

namespace algo {

// Weights and mirrored indexes of one position along one axis of a spline of
// the given degree over a length; valid is false for a degree outside 2 ... 5,
// a length below 1 and a position that is not finite or beyond 1e15.
struct spline_taps {
    int index[6];
    double weight[6];
    bool valid;
};
spline_taps spline_axis_taps(int degree, double t, int length);

} // namespace algo
