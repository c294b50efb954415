#include "algorithms/core/cross_correlation.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/spectral_square.h"

#include <cmath>
#include <vector>

namespace {

bool same_size(const float_store &a, const float_store &b) {
    return a.size[0] == b.size[0] && a.size[1] == b.size[1];
}

// Fills the square with the image less its average, windowed when asked.
void prepare(float_store &P, const algo::square_frame &f, const float_store &image, float average,
             bool window) {
    std::vector<float> w(window ? f.nx : 0);
    algo::fill_square(P, f, [&](int r, float *d) {
        const float *s = image.row(r);
        if (!window) {
            for (int x = 0; x < f.nx; ++x)
                d[x] = s[x] - average;
            return;
        }
        algo::blackman_row(f.nx, f.ny, r, w.data());
        for (int x = 0; x < f.nx; ++x)
            d[x] = (s[x] - average) * w[x];
    });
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

    // Both images are read in full before the surface is written, so the surface
    // may be one of them.
    const algo::square_frame f(nx, ny);
    float_store PA(f.n, f.n), PB(f.n, f.n);
    prepare(PA, f, first, compensate_average ? algo::image_average(first) : 0.0f, window);
    prepare(PB, f, second, compensate_average ? algo::image_average(second) : 0.0f, window);
    if (phase_only)
        phase_only_correlation(PA, PB, f.n);
    else
        fft_cross_correlation(PA, PB, f.n);

    // The image's window of the square, turned by 180 degrees.
    for (int y = 0; y < ny; ++y) {
        const float *s = PA.row(ny - 1 - y + f.top) + f.left + nx - 1;
        float *d = surface.row(y);
        for (int x = 0; x < nx; ++x)
            d[x] = s[-x];
    }
    if (smooth) {
        bool_store none(nx, ny), all(nx, ny);
        none.fill(false);
        all.fill(true);
        gauss_filter(surface, none, all, 1, 5.001f);
    }

    float largest = -1e30f;
    for (int y = 0; y < ny; ++y) {
        const float *s = surface.row(y);
        for (int x = 0; x < nx; ++x)
            if (std::fabs(s[x]) > largest)
                largest = std::fabs(s[x]);
    }
    // A surface without a finite magnitude above 0 has no peak.
    if (!(largest > 0.0f) || std::isinf(largest)) {
        surface.fill(0.0f);
        return false;
    }
    const float scale = 1.0f / largest;
    float best = -1e30f;
    int bx = 0, by = 0;
    for (int y = 0; y < ny; ++y) {
        float *s = surface.row(y);
        for (int x = 0; x < nx; ++x) {
            s[x] *= scale;
            if (s[x] > best)
                best = s[x], bx = x, by = y;
        }
    }
    // Zero displacement lies at (nx/2 - 1, ny/2 - 1); a side of one pixel has no
    // displacement along it (the formula would give 1).
    shift_x = nx > 1 ? bx - nx / 2 + 1 : 0;
    shift_y = ny > 1 ? by - ny / 2 + 1 : 0;
    return true;
}
