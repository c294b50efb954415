#include "qor/lens_distortion.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/spline_image.h"
#include "api/camera_features.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "api/wide_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Pixels whose positions are iterated side by side: each lane takes the same
// steps in the same order as a lone pixel would, so the values are the same.
constexpr int lanes = 32;

using qor::any_lane;
using v8i = qor::lanes8i;

// The source positions of the corrected pixels x0 ... x0 + n - 1 of row y
// (n <= lanes) into sx, sy[0 ... lanes - 1] (lanes past n repeat the last
// pixel): the inverse of the model by fixed-point iteration on the radius factor.
QOR_WIDER_LOOPS void source_positions(int x0, int n, int y, const qor::cameraFeatures &cam,
                                     double *sx, double *sy) {
    // Eight lanes per vector; a lane that has stopped keeps its value through
    // a bitwise blend, so every lane's arithmetic is a lone pixel's. A lane
    // whose change is not a number (it holds a NaN, or meets the same
    // infinity again) would keep its value to the cap: it stops at once.
    typedef double v8d __attribute__((vector_size(64)));
    constexpr int vectors = lanes / 8;
    const double cx = cam.cx, cy = cam.cy, a2 = cam.a2, a4 = cam.a4;
    const double dy = y - cy;
    const v8i magnitude = v8i{} + 0x7fffffffffffffffLL;
    const v8d lane = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
    v8d xs[vectors], dx[vectors], r2[vectors], t[vectors];
    v8i active[vectors];
    for (int v = 0; v < vectors; ++v) {
        if (8 * v + 7 < n) {
            xs[v] = double(x0 + 8 * v) + lane;
        } else {
            // Lanes past n repeat the last pixel: they change no result.
            for (int k = 0; k < 8; ++k)
                xs[v][k] = double(x0 + std::min(8 * v + k, n - 1));
        }
        dx[v] = xs[v] - cx;
        r2[v] = dx[v] * dx[v] + dy * dy;
        t[v] = 1 + a2 * r2[v] + a4 * r2[v] * r2[v];
        active[v] = v8i{} - 1;
    }
    bool any = true;
    for (int update = 1; update <= 100 && any; ++update) {
        any = false;
        for (int v = 0; v < vectors; ++v) {
            // A vector whose lanes have all stopped would change nothing; a
            // round that finds every vector so ends the loop.
            if (!any_lane(active[v]))
                continue;
            any = true;
            const v8d u = t[v] * t[v] * r2[v];
            const v8d t_new = 1.0 + a2 * u + a4 * u * u;
            const v8d change = (v8d)((v8i)(t_new - t[v]) & magnitude);
            t[v] = (v8d)(((v8i)t_new & active[v]) | ((v8i)t[v] & ~active[v]));
            active[v] = active[v] & (change > 1e-6);
        }
    }
    // The centre pixel keeps its own position.
    const long long centre_row = y == cy ? -1 : 0;
    const v8d row = v8d{} + double(y);
    for (int v = 0; v < vectors; ++v) {
        const v8i centre = (xs[v] == cx) & centre_row;
        const v8d px = cx + t[v] * dx[v], py = cy + t[v] * dy;
        const v8d ox = (v8d)(((v8i)xs[v] & centre) | ((v8i)px & ~centre));
        const v8d oy = (v8d)(((v8i)row & centre) | ((v8i)py & ~centre));
        std::memcpy(sx + 8 * v, &ox, sizeof ox);
        std::memcpy(sy + 8 * v, &oy, sizeof oy);
    }
}

// Truncates toward zero in single precision; false when the position has no
// integer pixel (not finite, or beyond the int range).
[[gnu::always_inline]] inline bool source_pixel(double s, int &i) {
    const float f = float(s);
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return false;
    i = int(f);
    return true;
}

// Values and masks of the corrected pixels 0 ... n - 1 of a row piece from
// their source positions and interpolated values. Four neighbours whose
// source pixels are neighbours on one source row copy their masks as runs.
QOR_WIDE_LOOPS void settle_pixels(const double *sx, const double *sy, const double *values, int n,
                                  const qor::arrayStore<bool, 2> &sbk,
                                  const qor::arrayStore<bool, 2> &sroi, float *v, bool *b,
                                  bool *r) {
    typedef double v4d __attribute__((vector_size(32)));
    typedef float v4f __attribute__((vector_size(16)));
    typedef int v4s __attribute__((vector_size(16)));
    // Unsigned for the run test: no overflow next to the int range's end.
    typedef unsigned v4u __attribute__((vector_size(16)));
    const int run_w = std::min(sbk.size[0], sroi.size[0]);
    const int run_h = std::min(sbk.size[1], sroi.size[1]);
    for (int g = 0; g < n; g += 4) {
        if (g + 4 <= n) {
            v4d px, py, value;
            std::memcpy(&px, sx + g, sizeof px);
            std::memcpy(&py, sy + g, sizeof py);
            std::memcpy(&value, values + g, sizeof value);
            const v4f fx = __builtin_convertvector(px, v4f);
            const v4f fy = __builtin_convertvector(py, v4f);
            const v4s ok = (fx > -2147483648.0f) & (fx < 2147483648.0f) & (fy > -2147483648.0f) &
                           (fy < 2147483648.0f);
            if ((ok[0] & ok[1] & ok[2] & ok[3]) != 0) {
                const v4s ix = __builtin_convertvector(fx, v4s);
                const v4s iy = __builtin_convertvector(fy, v4s);
                const v4s run = ((v4u)ix == unsigned(ix[0]) + (v4u){0, 1, 2, 3}) & (iy == iy[0]);
                if ((run[0] & run[1] & run[2] & run[3]) != 0 && ix[0] >= 0 && ix[0] < run_w - 3 &&
                    iy[0] >= 0 && iy[0] < run_h) {
                    const v4f narrow = __builtin_convertvector(value, v4f);
                    std::memcpy(v + g, &narrow, sizeof narrow);
                    std::memcpy(b + g, sbk.row(iy[0]) + ix[0], 4);
                    std::memcpy(r + g, sroi.row(iy[0]) + ix[0], 4);
                    continue;
                }
                // Four sources inside both masks, not side by side (strong
                // distortion): the masks lane by lane, the values as a vector.
                const v4s inside = (ix >= 0) & (ix < run_w) & (iy >= 0) & (iy < run_h);
                if ((inside[0] & inside[1] & inside[2] & inside[3]) != 0) {
                    const v4f narrow = __builtin_convertvector(value, v4f);
                    std::memcpy(v + g, &narrow, sizeof narrow);
                    for (int l = 0; l < 4; ++l) {
                        b[g + l] = sbk.row(iy[l])[ix[l]];
                        r[g + l] = sroi.row(iy[l])[ix[l]];
                    }
                    continue;
                }
            } else if ((ok[0] | ok[1] | ok[2] | ok[3]) == 0) {
                // Four positions the model cannot place.
                std::memset(v + g, 0, 4 * sizeof(float));
                std::memset(b + g, 1, 4);
                std::memset(r + g, 0, 4);
                continue;
            }
        }
        for (int l = g; l < std::min(g + 4, n); ++l) {
            int ix, iy;
            if (!source_pixel(sx[l], ix) || !source_pixel(sy[l], iy)) {
                // A position the model cannot place: background, out of the ROI.
                v[l] = 0.0f;
                b[l] = true;
                r[l] = false;
                continue;
            }
            b[l] = sbk.inside(ix, iy) ? sbk(ix, iy) : true;
            v[l] = float(values[l]);
            r[l] = sroi.inside(ix, iy) ? sroi(ix, iy) : false;
        }
    }
}

void check_masks(const qor::arrayStore<float, 2> &data, const qor::arrayStore<bool, 2> &mask) {
    if (mask.size[0] != data.size[0] || mask.size[1] != data.size[1])
        qor::raise<qor::DimError>(__FILE__, __LINE__);
}

} // namespace

void correct_lens_distortion(const qor::image &source, qor::image &target,
                             const qor::cameraFeatures &camera) {
    const qor::arrayStore<float, 2> &src = source.data_const();
    const qor::arrayStore<bool, 2> &sbk = source.bkgr_const();
    const qor::arrayStore<bool, 2> &sroi = source.roi_mask();
    qor::arrayStore<float, 2> &out = target.data();
    qor::arrayStore<bool, 2> &tbk = target.bkgr();
    qor::arrayStore<bool, 2> &troi = target.roi();
    check_masks(out, tbk);
    check_masks(out, troi);

    // An image-sized store: the allocator hands back the block the previous
    // call freed, so its pages are not faulted in again.
    spline_image spline;
    spline.assign(src, 2);
    const int W = out.size[0], H = out.size[1];
    // Pixels are independent: each reads the source and writes its own target
    // pixel. Bands of rows are taken in strips of columns, so the neighbouring
    // target pixels of a strip, whose sources lie close together even where
    // the model bends rows strongly, find the coefficients still in cache.
    constexpr int band = 16, strip = 8 * lanes;
    // A strip's row takes its positions first and asks for their coefficients
    // ahead, so their lines arrive while the rest of the positions are made.
    const int cw = spline.size[0], ch = spline.size[1];
    auto ask_ahead = [&](const double *sx, const double *sy, int n) {
        for (int l = 0; l < n; l += 2) {
            if (!(sx[l] > 0.0 && sx[l] < cw && sy[l] > 0.0 && sy[l] < ch))
                continue;
            const int ix = std::max(0, int(sx[l] + 0.5) - 1), iy = int(sy[l] + 0.5);
            for (int j = std::max(0, iy - 1); j <= std::min(ch - 1, iy + 1); ++j)
                __builtin_prefetch(spline.row(j) + ix);
        }
    };
    auto rows = [&](int, int k) {
        const int y0 = k * band, y1 = std::min(H, y0 + band);
        double sxs[strip], sys[strip], values[lanes];
        for (int x0 = 0; x0 < W; x0 += strip) {
            const int x1 = std::min(W, x0 + strip);
            for (int y = y0; y < y1; ++y) {
                float *v = out.row(y);
                bool *b = tbk.row(y);
                bool *r = troi.row(y);
                for (int x = x0; x < x1; x += lanes) {
                    const int n = std::min(lanes, x1 - x);
                    source_positions(x, n, y, camera, sxs + (x - x0), sys + (x - x0));
                    ask_ahead(sxs + (x - x0), sys + (x - x0), n);
                }
                for (int x = x0; x < x1; x += lanes) {
                    const int n = std::min(lanes, x1 - x);
                    const double *sx = sxs + (x - x0), *sy = sys + (x - x0);
                    spline.interpolated_values(sx, sy, n, values);
                    settle_pixels(sx, sy, values, n, sbk, sroi, v + x, b + x, r + x);
                }
            }
        }
    };
    algo::detail::for_rows((H + band - 1) / band, std::int64_t(W) * 64 * band, rows, [](int) {});

    // Markers follow the forward model, over the shorter of the two lists.
    const int n = std::min(source.markers.size(), target.markers.size());
    for (int k = 0; k < n; ++k) {
        const marker &m = source.markers.markers[k];
        const double dx = m.x - camera.cx, dy = m.y - camera.cy;
        const double r2 = dx * dx + dy * dy;
        const double d = 1 + camera.a2 * r2 + camera.a4 * r2 * r2;
        if (std::fabs(d) < 1e-10)
            continue;
        target.markers.markers[k].x = camera.cx + dx / d;
        target.markers.markers[k].y = camera.cy + dy / d;
    }
}
