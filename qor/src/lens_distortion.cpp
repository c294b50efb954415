#include "qor/lens_distortion.h"

#include "algorithms/row_workers.h"
#include "algorithms/spline_image.h"
#include "api/camera_features.h"
#include "api/generic_error.h"
#include "api/image.h"

#include <algorithm>
#include <cmath>

namespace {

// The source position of the corrected pixel (x, y): the inverse of the model
// by fixed-point iteration on the radius factor.
void source_position(double x, double y, const qor::cameraFeatures& cam, double& sx, double& sy) {
    if (x == cam.cx && y == cam.cy) {
        sx = x;
        sy = y;
        return;
    }
    const double r2 = (x - cam.cx) * (x - cam.cx) + (y - cam.cy) * (y - cam.cy);
    double t = 1 + cam.a2 * r2 + cam.a4 * r2 * r2;
    double t_new = t;
    for (int update = 1; update <= 100; ++update) {
        const double u = t * t * r2;
        t_new = 1 + cam.a2 * u + cam.a4 * u * u;
        if (std::fabs(t_new - t) <= 1e-6)
            break;
        t = t_new;
    }
    sx = cam.cx + t_new * (x - cam.cx);
    sy = cam.cy + t_new * (y - cam.cy);
}

// Truncates toward zero in single precision; false when the position has no
// integer pixel (not finite, or beyond the int range).
bool source_pixel(double s, int& i) {
    const float f = float(s);
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return false;
    i = int(f);
    return true;
}

void check_masks(const qor::arrayStore<float, 2>& data, const qor::arrayStore<bool, 2>& mask) {
    if (mask.size[0] != data.size[0] || mask.size[1] != data.size[1])
        qor::raise<qor::DimError>(__FILE__, __LINE__);
}

} // namespace

void correct_lens_distortion(const qor::image& source, qor::image& target,
                             const qor::cameraFeatures& camera) {
    const qor::arrayStore<float, 2>& src = source.data_const();
    const qor::arrayStore<bool, 2>& sbk = source.bkgr_const();
    const qor::arrayStore<bool, 2>& sroi = source.roi_mask();
    qor::arrayStore<float, 2>& out = target.data();
    qor::arrayStore<bool, 2>& tbk = target.bkgr();
    qor::arrayStore<bool, 2>& troi = target.roi();
    check_masks(out, tbk);
    check_masks(out, troi);

    spline_image spline;
    spline.assign(src, 2);
    const int W = out.size[0], H = out.size[1];
    // Rows are independent: each reads the source and writes its own target row.
    auto row = [&](int, int y) {
        float* v = out.row(y);
        bool* b = tbk.row(y);
        bool* r = troi.row(y);
        for (int x = 0; x < W; ++x) {
            double sx, sy;
            source_position(x, y, camera, sx, sy);
            int ix, iy;
            if (!source_pixel(sx, ix) || !source_pixel(sy, iy)) {
                // A position the model cannot place: background, out of the ROI.
                v[x] = 0.0f;
                b[x] = true;
                r[x] = false;
                continue;
            }
            b[x] = sbk.inside(ix, iy) ? sbk(ix, iy) : true;
            v[x] = float(spline.interpolated_value(sx, sy));
            r[x] = sroi.inside(ix, iy) ? sroi(ix, iy) : false;
        }
    };
    algo::detail::for_rows(H, std::int64_t(W) * 64, row, [](int) {});

    // Markers follow the forward model, over the shorter of the two lists.
    const int n = std::min(source.markers.size(), target.markers.size());
    for (int k = 0; k < n; ++k) {
        const marker& m = source.markers.markers[k];
        const double dx = m.x - camera.cx, dy = m.y - camera.cy;
        const double r2 = dx * dx + dy * dy;
        const double d = 1 + camera.a2 * r2 + camera.a4 * r2 * r2;
        if (std::fabs(d) < 1e-10)
            continue;
        target.markers.markers[k].x = camera.cx + dx / d;
        target.markers.markers[k].y = camera.cy + dy / d;
    }
}
