#pragma once
// The complex square grid of one Fourier-domain call, filled and read in row
// passes on the row workers: the same values as filling the real square,
// packing it and unpacking it one pass after another, without the passes'
// intermediate stores.

#include "algorithms/core/fft.h"
#include "algorithms/core/spectral_square.h"
#include "kept_buffers.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace algo::detail {

// An n × n complex grid whose memory is not cleared: every element is
// written before it is read. Large grids reuse the buffers of earlier calls.
class square_grid {
  public:
    explicit square_grid(int n);
    square_grid(const square_grid &) = delete;
    square_grid &operator=(const square_grid &) = delete;

    int n() const { return _n; }
    float *row(int y) const { return store.data + 2 * std::int64_t(_n) * y; }
    // The transform in place over the whole grid (+1 forward, -1 backward).
    void transform(int sign);

    complex_store store;

  private:
    int _n;
    kept_buffer _large;
    fft_floats _small;
};

// Element (x, y) := (P(x, y), 0) where P is the image in its square as
// fill_square makes it. prepare(worker, r, dst) writes the nx values of image
// row r to dst; it is called once for every grid row, margins included, so it
// must give the same values for the same r.
void fill_complex_square(square_grid &grid, const square_frame &f,
                         const std::function<void(int worker, int r, float *dst)> &prepare);

// The same with the image's values less average, times the radial Blackman
// weights of their row when window is set.
void fill_complex_square(square_grid &grid, const square_frame &f, const float_store &image,
                         float average, bool window);

// Where index y (below n) of an n × n square reads from after the quadrant
// exchange (n even; n = 1 exchanges nothing).
inline int exchanged(int y, int n) {
    const int h = y + n / 2;
    return h >= n ? h - n : h;
}

// Work of one row of an element pass over n values, for the row workers' choice.
inline std::int64_t row_work(int n) {
    return std::int64_t(n) * 16;
}

// Work of one n × n transform, for the row workers' choice.
inline std::int64_t transform_work(int n) {
    int log2n = 1;
    while ((1 << log2n) < n && log2n < 30)
        ++log2n;
    return std::int64_t(n) * n * log2n * 5;
}

} // namespace algo::detail
