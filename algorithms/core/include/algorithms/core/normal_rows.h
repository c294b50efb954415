#pragma once
// The normal equations of a linear least-squares fit gathered one equation at
// a time, with no design matrix stored. Every sum of the normal matrix and of
// its right side adds its products in equation order, as the normal matrix of
// the whole design does, so the solution is fit_linear_least_squares's on the
// same equations, bit for bit.

#include <algorithm>
#include <cstddef>
#include <span>

class normal_rows {
  public:
    static constexpr int max_params = 15;

    // 1 to max_params parameters; other counts raise qor::IndexError.
    explicit normal_rows(int params);
    normal_rows(const normal_rows &) = delete;
    normal_rows &operator=(const normal_rows &) = delete;

    int params() const { return _params; }
    int equations() const { return _equations; }

    // The equation row[0] s[0] + ... + row[params - 1] s[params - 1] = rhs;
    // a shorter row raises qor::IndexError.
    void add(std::span<const double> row, double rhs) {
        if (row.size() < std::size_t(_params))
            short_row();
        double *d = _block + _pending * stride;
        for (int t = 0; t < _params; ++t)
            d[t] = row[std::size_t(t)];
        d[_params] = rhs;
        ++_equations;
        if (++_pending == block_rows)
            flush();
    }

    // The equations of rows 0 .. n-1 in turn: fill(r, d) writes row r's
    // values to d[0 .. params-1] and its right side to d[params]. The counts
    // stay in registers across a block, which add cannot do.
    template <class Fill> void add_rows(int n, Fill &&fill) {
        for (int r = 0; r < n;) {
            const int take = std::min(n - r, block_rows - _pending);
            double *d = _block + _pending * stride;
            for (int k = 0; k < take; ++k)
                fill(r + k, d + k * stride);
            r += take;
            _equations += take;
            _pending += take;
            if (_pending == block_rows)
                flush();
        }
    }

    // The equations held row by row elsewhere: row r at rows[r * row_stride],
    // its values and then its right side. A fit repeated over the same rows
    // rewrites only what changed. row_stride is a multiple of 8 and at least
    // params + 1; else, or when rows is shorter than count * row_stride,
    // qor::IndexError is raised.
    void add_rows_at(std::span<const double> rows, int count, int row_stride);

    // Forgets the equations added.
    void clear();

    // The normal matrix (params x params, row-major) and its right side.
    void normal_equations(std::span<double> matrix, std::span<double> rhs);

    // fit_linear_least_squares's solution of the equations added: false with
    // fewer equations than parameters or a singular normal matrix, when the
    // solution is left as it was.
    bool solve(std::span<double> solution);

  private:
    static constexpr int stride = 16; // the columns, the right side and padding
    static constexpr int block_rows = 64;

    [[noreturn]] static void short_row();
    void flush();

    int _params, _equations = 0, _pending = 0;
    void (*_kernel)(const double *block, int rows, std::ptrdiff_t row_stride, double *sums);
    // Upper triangle of the sums of products of the columns and the right
    // side, row-major with the stride; the equations not yet summed.
    alignas(64) double _sums[stride * stride];
    alignas(64) double _block[block_rows * stride];
};
