/*
 * Changes the contrast between each pixel's neighbourhood region and the contour around it. The
 * first scan splits the window into cells close in value to the pixel and cells bordering them,
 * and stores both means and their relative contrast. The contrasts are then passed through a
 * chosen curve and summed up in a report. A last scan computes the new pixel value from the
 * contour mean and the changed contrast. Pixels without a usable region or contour keep their
 * value.
 */
#include "algorithms/filters/local_contrast.h"

#include "algorithms/core/quiet_mode.h"
#include "api/number_text.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// Each curve sends 0 to 0 and 1 to 1, up to rounding, given the gamma range checked by the caller.
// The polynomial of case 1 also keeps 0.5: 0.25 * (-2.5 + 4 + 0.5) = 0.5.
double transformed(double x, int funct, double gamma) {
    switch (funct) {
    case 1:
        return x * x * ((x - 2.5) * 5.0 * x * x + 8.0 * x + 0.5);
    case 2:
        return std::tan(0.7853981633975 * x);
    case 3:
        return std::atan(x) * 1.2732395447350788;
    default:
        return std::pow(x, gamma);
    }
}

} // namespace

void LocalContrastEnh(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                      float th, int funct, float gamma) {
    algo::detail::require_masks(data, bkgr, roi);
    const char *refusal = nullptr;
    if (nl < 3)
        refusal = "LocalContrastEnh: NL < 3 , Procedure is canceled";
    else if (nl > 99)
        refusal = "LocalContrastEnh: NL > 99 , Procedure is canceled";
    else if (funct < 1 || funct > 4) // any other would set every contrast to gamma
        refusal = "LocalContrastEnh: Wrong FUNCT , Procedure is canceled";
    else if (funct == 4 && double(gamma) < 0.1)
        refusal = "LocalContrastEnh: GAMMA < 0.1 , Procedure is canceled";
    else if (funct == 4 && double(gamma) > 10.0)
        refusal = "LocalContrastEnh: GAMMA > 10.0 , Procedure is canceled";
    if (refusal) {
        algo::report_always(refusal);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    if (n == 0)
        return;
    const int h = nl / 2, side = 2 * h + 1;
    // Region mean, contour mean, contrast and changed contrast per pixel; entries of excluded
    // pixels stay 0 in the first three.
    std::vector<double> Cc(n, 0.0), Cs(n, 0.0), C(n, 0.0), Ct(n, 0.0);
    std::vector<char> excluded(n);
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        for (int x = 0; x < nx; ++x)
            excluded[std::size_t(y) * std::size_t(nx) + std::size_t(x)] = b[x] || !r[x];
    }
    // Grid cells: 1 centre region, 0 contour, 2 other; -1 marks a cell whose
    // pixel is outside the image or excluded (it reads as 0 until the contour).
    std::vector<int> grid(std::size_t(side) * std::size_t(side));
    std::vector<char> usable(grid.size());
    // Offsets run from -h to h on both axes and are shifted by h to index the flat grid.
    auto cell = [&](int dy, int dx) -> int & { return grid[std::size_t((dy + h) * side + dx + h)]; };
    auto ok = [&](int dy, int dx) -> char & { return usable[std::size_t((dy + h) * side + dx + h)]; };
    const double thd = double(th);
    long long real = 0, esum = 0;
    int emin = 1000, emax = 0;
    for (int y = 0; y < ny; ++y) {
        const float *row = data.row(y);
        for (int x = 0; x < nx; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(nx) + std::size_t(x);
            if (excluded[at])
                continue;
            const double X = row[x];
            for (int dy = -h; dy <= h; ++dy) {
                const int yy = y + dy;
                for (int dx = -h; dx <= h; ++dx) {
                    const int xx = x + dx;
                    int v = 0;
                    char u = 0;
                    if (yy >= 0 && yy < ny && xx >= 0 && xx < nx &&
                        !excluded[std::size_t(yy) * std::size_t(nx) + std::size_t(xx)]) {
                        u = 1;
                        // Membership depends on the value difference alone, so a region cell need
                        // not be connected to the centre.
                        if (std::fabs(double(data.row(yy)[xx]) - X) <= thd)
                            v = 1;
                    }
                    cell(dy, dx) = v;
                    ok(dy, dx) = u;
                }
            }
            // The full half width applies unless a smaller ring qualifies below.
            int e = h;
            if (h >= 2) {
                for (int k = 2; k <= h; ++k) {
                    // Samples a 2 by 2 block on each of the four diagonals, 16 cells in all. Ten
                    // zeros give 0.625 and stop at this k, nine give 0.5625 and go on. Cells
                    // outside the image or excluded count as zeros too.
                    int zeros = 0;
                    for (int sy = -1; sy <= 1; sy += 2)
                        for (int sx = -1; sx <= 1; sx += 2)
                            for (int ay = k - 1; ay <= k; ++ay)
                                for (int ax = k - 1; ax <= k; ++ax)
                                    zeros += cell(sy * ay, sx * ax) == 0;
                    if (double(zeros) / 16.0 > 0.6) {
                        e = k;
                        break;
                    }
                }
            }
            // Contour: cells next to the centre region; cells holding 1 never
            // change, so the visiting order does not matter.
            double sc = 0, ss = 0;
            int nc = 0, ns = 0;
            for (int dy = -e; dy <= e; ++dy)
                for (int dx = -e; dx <= e; ++dx) {
                    int v = cell(dy, dx);
                    if (v != 1) {
                        v = 2;
                        // The search may look one cell beyond e but not beyond the grid. A cell
                        // touching the region becomes contour, 0, and the rest become 2 and enter
                        // neither mean.
                        for (int my = std::max(dy - 1, -h); my <= std::min(dy + 1, h) && v == 2; ++my)
                            for (int mx = std::max(dx - 1, -h); mx <= std::min(dx + 1, h); ++mx)
                                if ((my != dy || mx != dx) && cell(my, mx) == 1) {
                                    v = 0;
                                    break;
                                }
                        cell(dy, dx) = v;
                    }
                    // An unusable cell can be classed as contour, but it has no pixel value to
                    // add.
                    if (!ok(dy, dx))
                        continue;
                    const double value = data.row(y + dy)[x + dx];
                    if (v == 1) {
                        sc += value;
                        ++nc;
                    } else if (v == 0) {
                        ss += value;
                        ++ns;
                    }
                }
            const double cc = nc ? sc / nc : 0.0, cs = ns ? ss / ns : 0.0;
            const double big = std::max(cc, cs);
            // Without both means, or with both near zero, the contrast is undefined. The flag
            // makes the last scan skip this pixel and also hides it from the windows of pixels
            // scanned later.
            if (nc == 0 || ns == 0 || big < 0.000001) {
                excluded[at] = 1;
                continue;
            }
            Cc[at] = cc;
            Cs[at] = cs;
            // Relative to the larger mean: a region of 80 in a contour of 100 gives 0.2.
            C[at] = std::fabs(cc - cs) / big;
            ++real;
            esum += e;
            emin = std::min(emin, e);
            emax = std::max(emax, e);
        }
    }
    const double emean = real ? double(esum) / double(real) : 0.0;
    algo::report_always("NX*NY " + to_string<long long>((long long)n) + "  Real " +
                        to_string<long long>(real) + "\n\nCmin " + to_string<int>(emin) +
                        "  Cmax " + to_string<int>(emax) + "  Cmean " + to_string<double>(emean));

    // These figures cover all n pixels, so excluded ones take part with contrast 0.
    double cmin = C[0], cmax = C[0], tmin = 0, tmax = 0, csum = 0, tsum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        Ct[k] = transformed(C[k], funct, double(gamma));
        if (k == 0)
            tmin = tmax = Ct[0];
        cmin = std::min(cmin, C[k]);
        cmax = std::max(cmax, C[k]);
        tmin = std::min(tmin, Ct[k]);
        tmax = std::max(tmax, Ct[k]);
        csum += C[k];
        tsum += Ct[k];
    }
    algo::report_always("Cmin " + to_string<double>(cmin) + "  Cmax " + to_string<double>(cmax) +
                        "     CSmin " + to_string<double>(tmin) + "  CSmax " +
                        to_string<double>(tmax) + "\n\nCaverage " +
                        to_string<double>(csum / double(n)) + "     CSaverage " +
                        to_string<double>(tsum / double(n)));

    // Pixels are rewritten only now because the first scan needed the original values in its
    // windows.
    for (int y = 0; y < ny; ++y) {
        float *row = data.row(y);
        for (int x = 0; x < nx; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(nx) + std::size_t(x);
            if (excluded[at])
                continue;
            const double t = Ct[at];
            // Solves the contrast formula for the region mean, with the contour mean held. Contour
            // 100 and t = 0.3 give 70 for a darker region; contour 80 under a brighter region
            // gives 80 / 0.7, about 114.3. In the brighter case a t close to 1 would divide by
            // almost zero, so the pixel is left alone.
            if (Cs[at] >= Cc[at])
                row[x] = float((1.0 - t) * Cs[at]);
            else if (std::fabs(1.0 - t) >= 0.000001)
                row[x] = float(Cs[at] / (1.0 - t));
        }
    }
}
