#include "algorithms/markers/flat_field_correction.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/fill_up_8connected.h"
#include "algorithms/morphology/mask_morphology.h"

#include <cstdint>

float algo::flat_field_mean(const float_store &flat) {
    const int nx = flat.size[0], ny = flat.size[1];
    float sum = 0;
    for (int y = 0; y < ny; ++y) {
        const float *f = flat.row(y);
        for (int x = 0; x < nx; ++x)
            sum += f[x];
    }
    return sum / float(std::int64_t(nx) * ny);
}

void flat_field_correction(float_store &values, bool_store & /*background*/,
                           const float_store &flat, const bool_store & /*flat_background*/) {
    if (!masked_ops::same_sizes(values, flat)) {
        algo::report("Images have different dimensions. Procedure is terminated");
        return;
    }
    const int nx = values.size[0], ny = values.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    const float mean = algo::flat_field_mean(flat);
    // A mean of 0 or below would divide by zero or turn every gain around.
    if (!(mean > 0)) {
        algo::report("Flat field mean is not positive. Procedure is terminated");
        return;
    }
    bool_store repair(nx, ny);
    bool any = false;
    for (int y = 0; y < ny; ++y) {
        const float *f = flat.row(y);
        float *v = values.row(y);
        bool *r = repair.row(y);
        for (int x = 0; x < nx; ++x) {
            const float gain = f[x] / mean;
            r[x] = gain < 0.5f || gain > 1.5f;
            any = any || r[x];
            if (gain > 0.25f)
                v[x] /= gain;
        }
    }
    if (!any)
        return;
    // The fill takes its values from the edge of its region, so the region
    // is the repaired pixels with a ring of good ones around them; only the
    // repaired pixels take the result.
    bool_store region;
    region = repair;
    mask_dilate(region, true, 8, 1, 3); // the 3 x 3 square
    bool_store none(nx, ny);
    none.fill(false);
    float_store filled;
    filled = values;
    fill_up_8connected(filled, none, region, 0, 0, 1.0f);
    for (int y = 0; y < ny; ++y) {
        const bool *r = repair.row(y);
        const float *f = filled.row(y);
        float *v = values.row(y);
        for (int x = 0; x < nx; ++x)
            if (r[x])
                v[x] = f[x];
    }
}
