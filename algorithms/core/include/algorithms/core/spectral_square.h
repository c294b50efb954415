#pragma once
// The square work grid of the Fourier-domain routines: an nx × ny image placed in
// the middle of an n × n square (n a power of two for the radix-2 transform),
// every margin pixel repeating the nearest edge pixel. Also the image average and
// the radial Blackman window that the correlation and the spectrum apply first.

#include "algorithms/core/mask_arithmetic.h"

#include <algorithm>

namespace algo {

// Where an nx × ny image (both at least 1) sits in its square: n is the smallest
// power of two (1, 2, 4, ...) not below max(nx, ny); the image's pixel (x, y) is
// the square's (x + left, y + top), left = (n - nx)/2, top = (n - ny)/2.
struct square_frame {
    int nx, ny;
    int n, left, top;
    square_frame(int nx, int ny);
};

// P := the image in its square, margins repeating the edges. row(r, dst) writes
// the nx values of image row r to dst. P must be frame.n × frame.n.
template <class RowSource> void fill_square(float_store &P, const square_frame &f, RowSource row) {
    const int n = f.n, nx = f.nx, ny = f.ny;
    for (int r = 0; r < ny; ++r) {
        float *d = P.row(f.top + r);
        row(r, d + f.left);
        std::fill(d, d + f.left, d[f.left]);
        std::fill(d + f.left + nx, d + n, d[f.left + nx - 1]);
    }
    const float *first = P.row(f.top);
    const float *last = P.row(f.top + ny - 1);
    for (int r = 0; r < f.top; ++r)
        std::copy_n(first, n, P.row(r));
    for (int r = f.top + ny; r < n; ++r)
        std::copy_n(last, n, P.row(r));
}

// The same with the image's own values.
void fill_square(float_store &P, const square_frame &f, const float_store &image);

// Every processed pixel of the image takes its value in the square.
void take_processed_from_square(float_store &image, const bool_store &bkgr, const bool_store &roi,
                                const float_store &P, const square_frame &f);

// Sum of all values in single precision, row by row, over their number.
float image_average(const float_store &image);

// The radial Blackman weights of image row r (nx values to w): with
// K = min(nx, ny) - 1, R = K/2 - 1 and rho the distance from (nx/2, ny/2) in
// single precision, 0 beyond R, else max(0, 0.42 + 0.5 cos t + 0.08 cos 2t) with
// t = (2 pi / K) rho.
void blackman_row(int nx, int ny, int r, float *w);

} // namespace algo
