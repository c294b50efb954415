/*
 * Fills an n × n complex grid from a smaller real image, then transforms it in place. The
 * constructor must size the memory before rows are written, and the filling must finish before the
 * transform. The image overload supplies only row values; the general one pads and interleaves
 * them.
 */
#include "square_grid.h"

#include "algorithms/core/row_workers.h"

#include <algorithm>

namespace algo::detail {
namespace {

// Two floats per element: n = 362 gives 1048352 bytes, just under kept_grid, and n = 363 gives
// 1054152, which reaches it.
std::size_t grid_bytes(int n) {
    return n > 0 ? 2 * std::size_t(n) * std::size_t(n) * sizeof(float) : 0;
}

// Below a kept buffer's size the grid comes from aligned heap memory.
constexpr std::size_t kept_grid = std::size_t(1) << 20;

} // namespace

// At most one of the two buffers gets a nonzero size.
square_grid::square_grid(int n)
    : _n(n), _large(grid_bytes(n) >= kept_grid ? grid_bytes(n) : 0),
      _small(grid_bytes(n) >= kept_grid ? 0 : grid_bytes(n) / sizeof(float)) {
    if (n <= 0)
        return;
    float *memory =
        grid_bytes(n) >= kept_grid ? static_cast<float *>(_large.data()) : _small.data();
    store.init(complex_store::shape{int(grid_bytes(n) / sizeof(float))}, memory, false);
}

void square_grid::transform(int sign) {
    const int dims[2] = {_n, _n};
    fft_nd(store, dims, 2, sign);
}

void fill_complex_square(square_grid &grid, const square_frame &f,
                         const std::function<void(int, int, float *)> &prepare) {
    const int n = f.n, nx = f.nx, ny = f.ny;
    // One line per worker, so rows filled at the same time never share scratch.
    std::vector<std::vector<float>> line(static_cast<std::size_t>(row_workers()),
                                         std::vector<float>(n));
    for_rows(
        n, row_work(n),
        [&](int worker, int y) {
            float *s = line[std::size_t(worker)].data();
            // Margin rows repeat the nearest edge row.
            prepare(worker, std::clamp(y - f.top, 0, ny - 1), s + f.left);
            // Needs prepare's values already in place: with n = 8, left = 1, nx = 5, column 0
            // copies column 1 and columns 6 to 7 copy column 5.
            std::fill(s, s + f.left, s[f.left]);
            std::fill(s + f.left + nx, s + n, s[f.left + nx - 1]);
            float *d = grid.row(y);
            for (int x = 0; x < n; ++x) {
                d[2 * x] = s[x];
                d[2 * x + 1] = 0.0f;
            }
        },
        [](int) {});
}

void fill_complex_square(square_grid &grid, const square_frame &f, const float_store &image,
                         float average, bool window) {
    std::vector<std::vector<float>> w(static_cast<std::size_t>(window ? row_workers() : 0),
                                      std::vector<float>(f.nx));
    fill_complex_square(grid, f, [&](int worker, int r, float *d) {
        const float *s = image.row(r);
        for (int x = 0; x < f.nx; ++x)
            d[x] = s[x] - average;
        // Without a window, w is empty and must not be indexed.
        if (!window)
            return;
        float *wr = w[std::size_t(worker)].data();
        blackman_row(f.nx, f.ny, r, wr);
        // Weighting precedes the padding, so margins repeat weighted edge values.
        for (int x = 0; x < f.nx; ++x)
            d[x] *= wr[x];
    });
}

} // namespace algo::detail
