#include "filter_window_3x3.h"

#include "algorithms/filter_image.h"
#include "algorithms/row_workers.h"
#include "api/image.h"
#include "api/wide_loops.h"
#include "count_check.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace algo::detail {

namespace {

// Rows y - 1, y and y + 1 of the source, values and background.
struct three_rows {
    const float *v[3];
    const bool *b[3];
};

// sum[x] and n[x] of the inner pixels 1 .. nx - 2, taps in window order.
QOR_WIDE_LOOPS
void flat_sums(const three_rows &r, int nx, float *sum, double *n) {
    for (int x = 1; x < nx - 1; ++x) {
        sum[x] = 0.0f;
        n[x] = 0.0;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = -1; j <= 1; ++j) {
            const float *v = r.v[i] + j;
            const bool *b = r.b[i] + j;
            for (int x = 1; x < nx - 1; ++x) {
                const bool good = !b[x];
                sum[x] += good ? v[x] : 0.0f;
                n[x] += good ? 1.0 : 0.0;
            }
        }
}

QOR_WIDE_LOOPS
void gauss_sums(const three_rows &r, int nx, const double *w, double *sum, double *n) {
    for (int x = 1; x < nx - 1; ++x) {
        sum[x] = 0.0;
        n[x] = 0.0;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = -1; j <= 1; ++j) {
            const double wk = w[3 * i + j + 1];
            const float *v = r.v[i] + j;
            const bool *b = r.b[i] + j;
            for (int x = 1; x < nx - 1; ++x) {
                const bool good = !b[x];
                const double t = wk * double(v[x]);
                n[x] += good ? wk : 0.0;
                sum[x] += good ? t : 0.0;
            }
        }
}

QOR_WIDE_LOOPS
void gauss3d_sums(const three_rows &r, int nx, const double *w, double *sum, double *n) {
    const float *centre = r.v[1];
    for (int x = 1; x < nx - 1; ++x) {
        sum[x] = 0.0;
        n[x] = 0.0;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = -1; j <= 1; ++j) {
            const double wk = w[3 * i + j + 1];
            const float *v = r.v[i] + j;
            const bool *b = r.b[i] + j;
            for (int x = 1; x < nx - 1; ++x) {
                const bool good = !b[x];
                const double a = v[x], dv = a - double(centre[x]);
                const double g = wk * std::max(1.0, 10.0 - dv * dv);
                const double t = g * a;
                n[x] += good ? g : 0.0;
                sum[x] += good ? t : 0.0;
            }
        }
}

} // namespace

void apply_filter_3x3(qor::image &target, double darning_fraction, filter_template &filter,
                      int method) {
    const qor::image &S = *filter.source;
    const int nx = target.nx, ny = target.ny;
    if (S.nx != nx || S.ny != ny)
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    if (nx < 3 || ny < 3) {
        apply_filter(target, darning_fraction, filter);
        return;
    }
    const bool darn = darning_fraction > 0.0005;
    const double area = filter.area;
    const auto &sd = S.data_const();
    const auto &sb = S.bkgr_const();
    auto &d = target.data();
    auto &b = target.bkgr();
    const bool has_roi = target.has_roi();
    const bool_store *roi = has_roi ? &target.roi_mask() : nullptr;
    std::vector<double> weights(9, 1.0);
    double scale = 1.0;
    if (method != 1)
        weights = static_cast<const filter_gauss &>(filter).weights();
    if (method == 3)
        scale = static_cast<const filter_gauss3d &>(filter).scale();

    const std::size_t workers = std::size_t(row_workers());
    const std::size_t n_x = std::size_t(nx);
    std::vector<double> sums(workers * n_x), counts(workers * n_x);
    std::vector<float> flat(workers * n_x);
    for_rows(
        ny, std::int64_t(nx) * 40,
        [&](int worker, int y) {
            float *dr = d.row(y);
            bool *br = b.row(y);
            const bool *rr = has_roi ? roi->row(y) : nullptr;
            const bool inner_row = y > 0 && y < ny - 1;
            double *sum = sums.data() + std::size_t(worker) * n_x;
            double *n = counts.data() + std::size_t(worker) * n_x;
            float *fsum = flat.data() + std::size_t(worker) * n_x;
            if (inner_row) {
                const three_rows r{{sd.row(y - 1), sd.row(y), sd.row(y + 1)},
                                   {sb.row(y - 1), sb.row(y), sb.row(y + 1)}};
                if (method == 1)
                    flat_sums(r, nx, fsum, n);
                else if (method == 2)
                    gauss_sums(r, nx, weights.data(), sum, n);
                else
                    gauss3d_sums(r, nx, weights.data(), sum, n);
            }
            const bool *centre_bg = sb.row(y);
            for (int x = 0; x < nx; ++x) {
                if (rr && !rr[x])
                    continue;
                if (br[x] && !darn)
                    continue;
                if (!inner_row || x == 0 || x == nx - 1) {
                    filter.filtered_value(x, y, dr[x], br[x]);
                    continue;
                }
                const double k = n[x];
                if (k == 0.0 || (centre_bg[x] && filter.darning_fraction <= (area - k) / area)) {
                    br[x] = true;
                    continue;
                }
                if (method == 1)
                    dr[x] = fsum[x] / float(int(k));
                else if (method == 2)
                    dr[x] = float(sum[x] / k);
                else
                    dr[x] = float(sum[x] * scale / k);
                br[x] = false;
            }
        },
        [](int) {});
}

} // namespace algo::detail
