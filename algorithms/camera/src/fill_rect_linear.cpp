/*
 * Fills rectangles of an image by interpolating linearly between their edge pixels, along the row
 * and along the column, and blending the two by a percentage. Background flags decide which edges
 * count and are updated with the values. The marker function turns each marker into a square and
 * hands it to the rectangle fill.
 */
#include "algorithms/camera/fill_rect_linear.h"

#include "api/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void fill_rect_linear(qor::image &img, int x0, int y0, int x1, int y1, double weight) {
    const double h = weight / 100.0;
    // The far ends are exclusive: x0 = -3 and x1 = 5 on a 10 pixel wide image give columns 0 to 4.
    // The 64-bit type keeps x1 - 1 from overflowing at the lowest int.
    const std::int64_t xa = std::max<std::int64_t>(x0, 0),
                       xb = std::min<std::int64_t>(std::int64_t(x1) - 1, img.nx - 1),
                       ya = std::max<std::int64_t>(y0, 0),
                       yb = std::min<std::int64_t>(std::int64_t(y1) - 1, img.ny - 1);
    // A single row or column is also left alone, so the spans divided by below are at least 1.
    if (xa >= xb || ya >= yb)
        return;
    auto &d = img.data();
    auto &b = img.bkgr();
    const double wx = double(xb - xa), wy = double(yb - ya);
    // One edge pair: the line between two good ends, the good end alone, or none.
    auto between = [](bool good_a, float a, bool good_b, float b, double span, double at,
                      double &out) {
        if (good_a && good_b)
            out = double(a) + double(b - a) / span * at;
        else if (good_a)
            out = a;
        else if (good_b)
            out = b;
        else
            return false;
        return true;
    };
    for (int i = int(ya); i <= int(yb); ++i) {
        float *row = d.row(i);
        bool *brow = b.row(i);
        const float *top = d.row(int(ya));
        const float *bottom = d.row(int(yb));
        const bool *btop = b.row(int(ya));
        const bool *bbottom = b.row(int(yb));
        // Reads and writes share the image, so the loop order is part of the result: a top pixel
        // of 10 blended with a row value of 20 at weight 50 becomes 15, and the rows below start
        // from 15.
        for (int j = int(xa); j <= int(xb); ++j) {
            const bool gl = !brow[xa], gr = !brow[xb], gt = !btop[j], gb = !bbottom[j];
            if (brow[j]) {
                // A hole is filled only from the edge pixels the weight uses.
                const bool needed = h > 0.9999   ? gl && gr
                                    : h < 0.0001 ? gt && gb
                                                 : gl && gr && gt && gb;
                if (!needed)
                    continue;
            }
            double hv = 0.0, vv = 0.0;
            const bool has_h = between(gl, row[xa], gr, row[xb], wx, double(j - xa), hv);
            const bool has_v = between(gt, top[j], gb, bottom[j], wy, double(i - ya), vv);
            if (has_h && has_v)
                row[j] = float((1.0 - h) * vv + h * hv);
            else if (has_h)
                row[j] = float(hv);
            else if (has_v)
                row[j] = float(vv);
            else {
                // Only a good interior pixel with no good edge pixel gets here; it becomes
                // background and keeps its value.
                brow[j] = true;
                continue;
            }
            brow[j] = false;
        }
    }
}

namespace {
// trunc into the int range; false for a position that is not a number.
bool truncated(double v, int &out) {
    if (std::isnan(v))
        return false;
    // Clamping comes before the conversion, which is undefined for a double outside the int range.
    out = int(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
    return true;
}
} // namespace

void fill_markers_linear(qor::image &img, double d) {
    for (int k = 0; k < img.markers.size(); ++k) {
        const auto m = img.markers.at(k);
        int x0, y0, x1, y1;
        // With d = 2 a marker at 10.6 spans 8 to 12, so columns 8 to 11 are filled.
        if (truncated(m.x - d, x0) && truncated(m.y - d, y0) && truncated(m.x + d, x1) &&
            truncated(m.y + d, y1))
            fill_rect_linear(img, x0, y0, x1, y1, 50.0);
    }
}
