#include "algorithms/core/cross_correlation.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/spectral_square.h"
#include "spectral_elements.h"
#include "square_grid.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool same_size(const float_store &a, const float_store &b) {
    return a.size[0] == b.size[0] && a.size[1] == b.size[1];
}

// The correlation surface of the two images on their square, as filling each
// square, phase_only_correlation (or fft_cross_correlation) and turning the
// image's window of the square by 180 degrees give it, in row passes.
void correlation_surface(const float_store &first, const float_store &second, float_store &surface,
                         bool phase_only, bool compensate_average, bool window) {
    using namespace algo::detail;
    const algo::square_frame f(first.size[0], first.size[1]);
    const int n = f.n, nx = f.nx, ny = f.ny;
    square_grid a(n), b(n);
    // Each average is its own serial sum; the two run side by side.
    const float_store *images[2] = {&first, &second};
    float average[2] = {0.0f, 0.0f};
    if (compensate_average)
        for_rows(
            2, std::int64_t(nx) * ny * 4,
            [&](int, int k) { average[k] = algo::image_average(*images[k]); }, [](int) {});
    fill_complex_square(a, f, first, average[0], window);
    fill_complex_square(b, f, second, average[1], window);
    // Both images are read in full before the surface is written, so the surface
    // may be one of them. The two forward transforms run side by side: the same
    // plan on two grids gives each the values it gives alone.
    square_grid *grids[2] = {&a, &b};
    for_rows(
        2, transform_work(n), [&](int, int k) { grids[k]->transform(+1); }, [](int) {});
    for_rows(
        n, row_work(n),
        [&](int, int y) {
            float *p = a.row(y);
            const float *q = b.row(y);
            // B conjugated.
            if (phase_only) {
                normalised_products_conjugate(p, q, n);
                return;
            }
            for (int x = 0; x < n; ++x)
                complex_product(p[2 * x], p[2 * x + 1], q[2 * x], -q[2 * x + 1]);
        },
        [](int) {});
    a.transform(-1);
    const float scale = 1.0f / float(std::int64_t(n) * n);
    for_rows(
        ny, row_work(nx),
        [&](int, int y) {
            const float *s = a.row(exchanged(ny - 1 - y + f.top, n));
            float *d = surface.row(y);
            for (int x = 0; x < nx; ++x)
                d[x] = s[2 * exchanged(nx - 1 - x + f.left, n)] * scale;
        },
        [](int) {});
}

} // namespace

bool CrossCorrelation(const float_store &first, const float_store &second, float_store &surface,
                      bool phase_only, bool compensate_average, bool window, bool smooth,
                      int &shift_x, int &shift_y) {
    shift_x = 0;
    shift_y = 0;
    if (!same_size(first, second) || !same_size(first, surface)) {
        algo::report_always("CrossCorrelation: Different Images Dimensions. Operation is Canceled");
        return false;
    }
    const int nx = first.size[0], ny = first.size[1];
    if (nx <= 0 || ny <= 0)
        return false;

    correlation_surface(first, second, surface, phase_only, compensate_average, window);
    if (smooth) {
        bool_store none(nx, ny), all(nx, ny);
        none.fill(false);
        all.fill(true);
        gauss_filter(surface, none, all, 1, 5.001f);
    }

    // Rows on the row workers; the row results combine as one pass in row order
    // finds them (largest magnitude, then the first of equal maxima).
    std::vector<float> row_best(static_cast<std::size_t>(ny));
    std::vector<int> row_at(static_cast<std::size_t>(ny));
    algo::detail::for_rows(
        ny, algo::detail::row_work(nx),
        [&](int, int y) {
            const float *s = surface.row(y);
            float largest = -1e30f;
            for (int x = 0; x < nx; ++x)
                if (std::fabs(s[x]) > largest)
                    largest = std::fabs(s[x]);
            row_best[std::size_t(y)] = largest;
        },
        [](int) {});
    float largest = -1e30f;
    for (float v : row_best)
        if (v > largest)
            largest = v;
    // A surface without a finite magnitude above 0 has no peak.
    if (!(largest > 0.0f) || std::isinf(largest)) {
        surface.fill(0.0f);
        return false;
    }
    const float scale = 1.0f / largest;
    algo::detail::for_rows(
        ny, algo::detail::row_work(nx),
        [&](int, int y) {
            float *s = surface.row(y);
            float best = -1e30f;
            int at = 0;
            for (int x = 0; x < nx; ++x) {
                s[x] *= scale;
                if (s[x] > best)
                    best = s[x], at = x;
            }
            row_best[std::size_t(y)] = best;
            row_at[std::size_t(y)] = at;
        },
        [](int) {});
    float best = -1e30f;
    int bx = 0, by = 0;
    for (int y = 0; y < ny; ++y)
        if (row_best[std::size_t(y)] > best)
            best = row_best[std::size_t(y)], bx = row_at[std::size_t(y)], by = y;
    // Zero displacement lies at (nx/2 - 1, ny/2 - 1); a side of one pixel has no
    // displacement along it (the formula would give 1).
    shift_x = nx > 1 ? bx - nx / 2 + 1 : 0;
    shift_y = ny > 1 ? by - ny / 2 + 1 : 0;
    return true;
}
