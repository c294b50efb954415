#include "algorithms/core/deinterlace.h"

#include "algorithms/core/quiet_mode.h"

#include "daxo/messages.h"
#include "exchange_sort.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

void report_no_direction(int c, int r) {
    algo::report_always("Nu i nifiga sebe!  " + std::to_string(c + 1) + "  " +
                        std::to_string(r + 1));
}

// Adaptive edge-based line average: the mean along the direction of least
// difference, the vertical first on a tie.
void edge_line_average(const float *a, const float *b, float *d, int nx, int r) {
    for (int c = 1; c < nx - 1; ++c) {
        const float e = std::fabs(a[c] - b[c]);
        const float g = std::fabs(a[c - 1] - b[c + 1]);
        const float f = std::fabs(a[c + 1] - b[c - 1]);
        if (e <= f && e <= g)
            d[c] = (a[c] + b[c]) * 0.5f;
        else if (g <= f && g <= e)
            d[c] = (a[c - 1] + b[c + 1]) * 0.5f;
        else if (f <= g && f <= e)
            d[c] = (a[c + 1] + b[c - 1]) * 0.5f;
        else
            report_no_direction(c, r); // a NaN among the six; the vertical mean stays
    }
}

// Robust edge-based line average: the diagonal sums K and L pick the side,
// the single differences the direction.
void robust_line_average(const float *a, const float *b, float *d, int nx, int r) {
    for (int c = 1; c < nx - 1; ++c) {
        const float k = std::fabs(a[c - 1] - b[c]) + std::fabs(a[c] - b[c + 1]);
        const float l = std::fabs(a[c + 1] - b[c]) + std::fabs(a[c] - b[c - 1]);
        const float n = std::fabs(a[c] - b[c]);
        const float o = std::fabs(a[c - 1] - b[c + 1]);
        const float q = std::fabs(a[c + 1] - b[c - 1]);
        const float v = (a[c] + b[c]) * 0.5f;
        const float p = (a[c - 1] + b[c + 1]) * 0.5f;
        const float s = (a[c + 1] + b[c - 1]) * 0.5f;
        if (k > l)
            d[c] = o > n ? v : p;
        else if (k < l)
            d[c] = q > n ? v : s;
        else if (k == l) {
            if (n <= o && n <= q)
                d[c] = v;
            else if (o <= n && o <= q)
                d[c] = p;
            else if (q <= o && q <= n)
                d[c] = s;
            else
                report_no_direction(c, r);
        }
        // K or L NaN: the vertical mean stays.
    }
}

void weighted_mean(const float *a, const float *b, float *d, int nx) {
    for (int c = 1; c < nx - 1; ++c)
        d[c] = (2.0f * a[c] + a[c - 1] + a[c + 1] + b[c - 1] + 2.0f * b[c] + b[c + 1]) * 0.125f;
}

// The mean of the middle two of the six neighbours.
void middle_of_six(const float *a, const float *b, float *d, int nx) {
    for (int c = 1; c < nx - 1; ++c) {
        float v[6] = {a[c - 1], a[c], a[c + 1], b[c - 1], b[c], b[c + 1]};
        algo::detail::exchange_sort_descending(v, 6);
        d[c] = (v[2] + v[3]) * 0.5f;
    }
}

} // namespace

void deinterlace(float_store &data, int action, int field, int method) {
    if (unsigned(method) + 2u > 6u || (field != 1 && field != 2)) {
        algo::report_always("Wrong Regime");
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    if (nx % 2 != 0) {
        algo::report_always("Horizontal Dimension Must Be EVEN");
        return;
    }
    if (ny % 2 != 0) {
        algo::report_always("Vertical Dimension Must Be EVEN");
        return;
    }
    // Rows are counted from the bottom: row r is the image's row ny - 1 - r.
    // Every step reads kept rows and writes dropped ones, so the work needs
    // neither a reversed copy nor a snapshot.
    auto row = [&](int r) { return data.row(ny - 1 - r); };
    const int first_dropped = field == 1 ? 0 : 1;
    if (action == 1) {
        for (int r = first_dropped; r < ny; r += 2)
            std::fill_n(row(r), nx, 0.0f);
        return;
    }
    qor::message_flood_guard one_box;
    for (int r = first_dropped; r < ny; r += 2) {
        float *d = row(r);
        if (r == 0 || r == ny - 1) { // one kept neighbour
            std::copy_n(row(r == 0 ? 1 : ny - 2), nx, d);
            continue;
        }
        const float *a = row(r - 1);
        const float *b = row(r + 1);
        if (method == -1) {
            std::copy_n(a, nx, d);
            continue;
        }
        for (int c = 0; c < nx; ++c)
            d[c] = (a[c] + b[c]) * 0.5f;
        switch (method) {
        case 1:
            edge_line_average(a, b, d, nx, r);
            break;
        case 2:
            robust_line_average(a, b, d, nx, r);
            break;
        case 3:
            weighted_mean(a, b, d, nx);
            break;
        case 4:
            middle_of_six(a, b, d, nx);
            break;
        default:
            break;
        }
    }
}
