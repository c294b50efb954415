#include "algorithms/core/background_compensate.h"

#include "algorithms/core/plane_fit.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "daxo/messages.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Background := value < level(x, y) on every pixel (a NaN never qualifies);
// true when a pixel became background.
template <class Level>
bool mark_below(const float_store &values, bool_store &background, Level level) {
    const int nx = values.size[0], ny = values.size[1];
    bool any = false;
    for (int y = 0; y < ny; ++y) {
        const float *v = values.row(y);
        bool *b = background.row(y);
        for (int x = 0; x < nx; ++x) {
            b[x] = v[x] < level(x, y);
            any = any || b[x];
        }
    }
    return any;
}

// value := value - estimate(x, y) on every pixel, a result below 0 set to 0.
template <class Estimate> void subtract_clamped(float_store &values, Estimate estimate) {
    const int nx = values.size[0], ny = values.size[1];
    for (int y = 0; y < ny; ++y) {
        float *v = values.row(y);
        for (int x = 0; x < nx; ++x) {
            const float r = v[x] - estimate(x, y);
            v[x] = r < 0 ? 0.0f : r;
        }
    }
}

// Mean of the values where the mask is true, summed in row order; false when
// the mask holds no pixel.
bool mean_where(const float_store &values, const bool_store &mask, float &mean) {
    const int nx = values.size[0], ny = values.size[1];
    float sum = 0;
    int n = 0;
    for (int y = 0; y < ny; ++y) {
        const float *v = values.row(y);
        const bool *m = mask.row(y);
        for (int x = 0; x < nx; ++x)
            if (m[x]) {
                sum += v[x];
                ++n;
            }
    }
    if (n == 0)
        return false;
    mean = sum / float(n);
    return true;
}

// The plane's level at (x, y), in the order the fits' users evaluate it.
struct plane_level {
    float a, b, c;
    float operator()(int x, int y) const { return (float(x) * b + a) + float(y) * c; }
};

// Fits over the background pixels and subtracts the plane when the
// background reaches a tenth of the smaller side in both directions.
bool compensate_background_plane(float_store &values, const bool_store &background) {
    const int nx = values.size[0], ny = values.size[1];
    int x0 = nx, x1 = -1, y0 = ny, y1 = -1;
    for (int y = 0; y < ny; ++y) {
        const bool *b = background.row(y);
        for (int x = 0; x < nx; ++x)
            if (b[x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    }
    if (x1 < 0)
        return false;
    if (std::min(x1 - x0, y1 - y0) < std::min(nx, ny) / 10)
        return false;
    // The fit takes the pixels whose first mask is false and second true.
    bool_store outside;
    outside = background;
    invert_mask(outside);
    bool_store every(nx, ny);
    every.fill(true);
    plane_level p{};
    float rms = 0;
    plane_fit(values, outside, every, nx, ny, 0, p.a, p.b, p.c, rms);
    subtract_clamped(values, p);
    return true;
}

} // namespace

bool background_select_compensate(float_store &values, bool_store &background, bool_store &roi,
                                  int select, int compensate, int select_method,
                                  int compensate_method, float threshold, float scale,
                                  float relative, float value, int two_side_width, int indent,
                                  int four_side_width, int roi_not_whole, int background_present) {
    algo::detail::require_masks(values, background, roi);
    const int nx = values.size[0], ny = values.size[1];
    const bool roi_usable = mask_any_set(roi) || roi_not_whole != 0;
    bool background_usable = mask_any_set(background) || background_present != 0;

    if (select == 1) {
        bool marked = false;
        switch (select_method) {
        case 1:
            marked = mark_below(values, background, [&](int, int) { return threshold; });
            break;
        case 2: {
            float sum = 0;
            for (int y = 0; y < ny; ++y) {
                const float *v = values.row(y);
                for (int x = 0; x < nx; ++x)
                    sum += v[x];
            }
            const float level = scale * (sum / float(std::int64_t(nx) * ny));
            marked = mark_below(values, background, [&](int, int) { return level; });
            break;
        }
        case 3:
            if (!roi_usable)
                return false;
            for (std::uint64_t k = 0; k < roi.count; ++k)
                if (roi.data[k]) {
                    background.data[k] = true;
                    marked = true;
                }
            fill_mask(roi);
            break;
        case 4: {
            float lo = 1e30f, hi = -1e30f;
            for (int y = 0; y < ny; ++y) {
                const float *v = values.row(y);
                for (int x = 0; x < nx; ++x) {
                    if (v[x] > hi)
                        hi = v[x];
                    if (v[x] < lo)
                        lo = v[x];
                }
            }
            if (hi <= lo)
                return false;
            const float level = (hi - lo) * relative + lo;
            marked = mark_below(values, background, [&](int, int) { return level; });
            break;
        }
        case 5: {
            plane_level p{};
            float rms = 0;
            plane_fit(values, background, roi, nx, ny, 1, p.a, p.b, p.c, rms);
            marked = mark_below(values, background, p);
            break;
        }
        default:
            break;
        }
        background_usable = background_usable || marked;
    }
    if (compensate != 1)
        return true;

    float mean = 0;
    switch (compensate_method) {
    case 1:
        subtract_clamped(values, [&](int, int) { return value; });
        return true;
    case 2:
        if (!roi_usable || !mean_where(values, roi, mean))
            return false;
        subtract_clamped(values, [&](int, int) { return mean; });
        return true;
    case 3:
        if (!background_usable || !mean_where(values, background, mean))
            return false;
        subtract_clamped(values, [&](int, int) { return mean; });
        return true;
    case 4:
        return two_side_strip_compensate(values, two_side_width);
    case 5:
        return four_side_strip_compensate(values, indent, four_side_width);
    case 6:
        return background_usable && compensate_background_plane(values, background);
    default:
        return true;
    }
}

bool two_side_strip_compensate(float_store &values, int W) {
    const int nx = values.size[0], ny = values.size[1];
    if (W < 1) {
        algo::report_always("Two Side Strap Width Less Than 1 !");
        return false;
    }
    // The right strip and the slope's divisor nx - W need a column between.
    if (W >= nx) {
        algo::report_always("Two Side Strap Width Not Less Than Image Width !");
        return false;
    }
    const float w = float(W);
    for (int y = 0; y < ny; ++y) {
        float *v = values.row(y);
        float left = 0, right = 0;
        for (int x = 0; x < W; ++x)
            left += v[x];
        for (int x = nx - W; x < nx; ++x)
            right += v[x];
        const float L = left / w, R = right / w;
        const float s = (R - L) / float(nx - W);
        const float o = L - (w * s) * 0.5f;
        for (int x = 0; x < nx; ++x) {
            const float r = (v[x] - float(x) * s) - o;
            v[x] = r < 0 ? 0.0f : r;
        }
    }
    return true;
}

namespace {

// (Sum of the values of the box of half-size h around (x, y) that lie inside
// the image, in row order) x inv.
float box_mean(const float_store &values, int x, int y, int h, float inv) {
    const int nx = values.size[0], ny = values.size[1];
    const int xa = std::max(x - h, 0), xb = std::min(x + h, nx - 1);
    const int ya = std::max(y - h, 0), yb = std::min(y + h, ny - 1);
    float sum = 0;
    for (int j = ya; j <= yb; ++j) {
        const float *v = values.row(j);
        for (int i = xa; i <= xb; ++i)
            sum += v[i];
    }
    return sum * inv;
}

} // namespace

bool four_side_strip_compensate(float_store &values, int I, int W) {
    if (W < 1) {
        qor::message_error("Four Side Strap Width Less Than 1 !");
        return false;
    }
    if (I < 0) {
        qor::message_error("Four Side Indent Less Than 0 !");
        return false;
    }
    const int nx = values.size[0], ny = values.size[1];
    // Without an inner region every pixel would become 0 (and the ramps'
    // divisors reach 0 or below).
    const std::int64_t least = 2 * (std::int64_t(I) + W) + 2;
    if (nx < least || ny < least) {
        qor::message_error("Four Side Strap Too Wide For Image !");
        return false;
    }
    const int h = W / 2, J = 2 * h + 1, b = I + h;
    const float K = float(b + 1);
    const int P = b, Qx = nx - b - 1, Qy = ny - b - 1;
    const float dX = float(nx - 2 * b - 1), dY = float(ny - 2 * b - 1);
    const float inv = 1.0f / float(std::int64_t(J) * J);

    // Strip means, all from the values before any change.
    std::vector<float> top(nx), bottom(nx), left(ny), right(ny);
    for (int x = P; x <= Qx; ++x) {
        top[x] = box_mean(values, x, P, h, inv);
        bottom[x] = box_mean(values, x, Qy, h, inv);
    }
    for (int y = P; y <= Qy; ++y) {
        left[y] = box_mean(values, P, y, h, inv);
        right[y] = box_mean(values, Qx, y, h, inv);
    }
    // Column ramps: value -= y s(x) + o(x).
    std::vector<float> cs(nx), co(nx);
    for (int x = P; x <= Qx; ++x) {
        cs[x] = (bottom[x] - top[x]) / dY;
        co[x] = top[x] - cs[x] * K;
    }
    const float lf_p = left[P], rt_p = right[P], lf_q = left[Qy], rt_q = right[Qy];

    // The inner region lies inside both ramp ranges; each of its pixels takes
    // the row ramp, the column ramp and the corner blend in that order, every
    // other pixel becomes 0.
    const int x0 = I + W, x1 = nx - I - W - 2, y0 = I + W, y1 = ny - I - W - 2;
    for (int y = 0; y < ny; ++y) {
        float *v = values.row(y);
        if (y < y0 || y > y1) {
            std::fill_n(v, nx, 0.0f);
            continue;
        }
        const float rs = (right[y] - left[y]) / dX;
        const float ro = left[y] - rs * K;
        const float D = (float(y) - K) / dY, E = 1 - D;
        const float fy = float(y);
        std::fill_n(v, x0, 0.0f);
        for (int x = x0; x <= x1; ++x) {
            float r = v[x] - (float(x) * rs + ro);
            r = r - (fy * cs[x] + co[x]);
            const float H = (float(x) - K) / dX;
            r = (H * rt_p * E + lf_p * (1 - H) * E + lf_q * (1 - H) * D + H * rt_q * D) + r;
            v[x] = r < 0 ? 0.0f : r;
        }
        std::fill(v + x1 + 1, v + nx, 0.0f);
    }
    return true;
}
