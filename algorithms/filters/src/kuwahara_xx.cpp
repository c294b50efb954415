/*
 * Replaces each processed pixel by the mean of the sub-window around it that has the smallest
 * standard deviation, which smooths without averaging across edges. The sub-windows are square
 * offset boxes inside an L by L window, laid out once by one of three models and reported as text.
 * Duplicates marked during layout are dropped before filtering. Each pass then reads a copy of the
 * last result, and ties go to the earlier box in the list.
 */
#include "algorithms/filters/kuwahara_xx.h"

#include "algorithms/core/quiet_mode.h"
#include "api/number_text.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// Bounds are inclusive offsets from the filtered pixel, and cx, cy is the offset of the box
// centre.
struct sub_window {
    int x0, x1, y0, y1, cx, cy;
};

// Marks a dropped duplicate through its centre; L is at most 31, so no real centre offset comes
// near this value.
constexpr int removed = -1000;

sub_window centred_at(int cx, int cy, int s) { return {cx - s, cx + s, cy - s, cy + s, cx, cy}; }

// "Center  <mean cx>  <mean cy>"; returns whether the centroid is off (0, 0).
bool show_centre(const std::vector<sub_window> &list, float &mx, float &my) {
    float sx = 0.0f, sy = 0.0f;
    for (const sub_window &w : list) {
        sx += float(w.cx);
        sy += float(w.cy);
    }
    // An empty list divides by 1, which reports a centre of 0 instead of NaN.
    const float n = list.empty() ? 1.0f : float(list.size());
    mx = sx / n;
    my = sy / n;
    algo::report_always("Center  " + to_string<float>(mx) + "  " + to_string<float>(my));
    return std::sqrt(mx * mx + my * my) > 0.001f;
}

} // namespace

void KuwaharaFilterXX(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                      int nm, int iter, int model) {
    algo::detail::require_masks(data, bkgr, roi);
    // Both sizes are made odd by rounding up: nl = 8 gives h = 4 and L = 9. The limits below apply
    // to these odd sizes, not to the raw arguments.
    const int h = nl / 2, L = 2 * h + 1, nw = 2 * (nm / 2) + 1;
    const char *refusal = nullptr;
    if (L < 5)
        refusal = "KuwaharaFilterXX: NL < 5 , Procedure is canceled";
    else if (L > 31)
        refusal = "KuwaharaFilterXX: NL > 31 , Procedure is canceled";
    else if (nw < 3 || nw > 29)
        refusal = "KuwaharaFilterXX: NM < 3 or NM > 29 , Procedure is canceled";
    else if (L - nw < 2)
        refusal = "KuwaharaFilterXX: NM > NL-2 , Procedure is canceled";
    else if (iter < 1)
        refusal = "KuwaharaFilterXX: ITER < 1 , Procedure is canceled";
    else if (iter > 99)
        refusal = "KuwaharaFilterXX: ITER > 99 , Procedure is canceled";
    if (refusal) {
        algo::report_always(refusal);
        return;
    }
    // d is the step between boxes and, in models 0 and 1, also their half width. The check nw >= 3
    // keeps it at 1 or more, so the divisions and loops below are sound.
    const int d = model == 2 ? 1 : nw / 2;
    const int M = model == 2 ? L - 2 : (L - d) / d;
    const int r = (L - d) % d;
    algo::report_always("Step Size        " + to_string<int>(d) + "\nSteps Num        " +
                        to_string<int>(M) + "\nWhole Steps Num  " + to_string<int>(M * M) +
                        "\n\nSomething Left   " + to_string<int>(r / 2) + "  " +
                        to_string<int>(r / 4));

    std::vector<sub_window> list;
    std::size_t swept = 0;
    if (model == 1) {
        // A regular grid from the upper left that may stop short on the far side. L = 15 and nw =
        // 7 give d = 3, lo = -4 and hi = 4, so the centres per axis are -4, -1 and 2, with mean
        // -1.
        const int lo = r / 4 + d - h, hi = h - r / 4 - d;
        for (int cy = lo; cy <= hi; cy += d)
            for (int cx = lo; cx <= hi; cx += d)
                list.push_back(centred_at(cx, cy, d));
        // Remembers the boxes laid out before mirroring, because the reported border covers those
        // alone.
        swept = list.size();
        float mx, my;
        if (show_centre(list, mx, my)) {
            if (std::fabs(mx) > 0.001f) {
                algo::report_always("/X/");
                // The count is taken before the loop because the list grows inside it, and w is a
                // copy because push_back may move the elements.
                for (std::size_t k = 0, n = list.size(); k < n; ++k) {
                    const sub_window w = list[k];
                    list.push_back({-w.x1, -w.x0, w.y0, w.y1, -w.cx, w.cy});
                }
            }
            if (std::fabs(my) > 0.001f) {
                algo::report_always("/Y/");
                // This runs after the x mirror and so mirrors its boxes as well: the 9 boxes of
                // the example become 18, then 36, and the centroid returns to 0, 0.
                for (std::size_t k = 0, n = list.size(); k < n; ++k) {
                    const sub_window w = list[k];
                    list.push_back({w.x0, w.x1, -w.y1, -w.y0, w.cx, -w.cy});
                }
            }
            show_centre(list, mx, my);
        }
        // Guarantees a box centred on the pixel itself. In the example no centre is 0, 0, so a
        // 37th box is added.
        if (std::none_of(list.begin(), list.end(),
                         [](const sub_window &w) { return w.cx == 0 && w.cy == 0; }))
            list.push_back(centred_at(0, 0, d));
    } else if (model == 2) {
        // Takes every position at which an nw wide box fits in the window: L = 7 and nw = 3 give 5
        // by 5 = 25 boxes.
        const int s = nw / 2;
        for (int cy = s - h; cy <= h - s; ++cy)
            for (int cx = s - h; cx <= h - s; ++cx)
                list.push_back(centred_at(cx, cy, s));
        swept = list.size();
        float mx, my;
        show_centre(list, mx, my);
    } else if (model == 0) {
        // Centres start one pixel across the middle and step outwards, so the four quadrant groups
        // overlap there. L = 15 and d = 3 give up = -1, 2 and down = 1, -2.
        std::vector<int> up, down;
        for (int v = -1; v <= h - d; v += d)
            up.push_back(v);
        for (int v = 1; v >= d - h; v -= d)
            down.push_back(v);
        const std::vector<int> *groups[4][2] = {{&up, &up}, {&down, &down}, {&down, &up}, {&up, &down}};
        for (const auto &g : groups)
            for (int cy : *g[1])
                for (int cx : *g[0])
                    list.push_back(centred_at(cx, cy, d));
        swept = list.size();
        // Later duplicates are marked rather than erased, which keeps swept and the numbering of
        // the report valid. Their bounds stay as they were, so the border is not disturbed.
        for (std::size_t k = 1; k < list.size(); ++k)
            for (std::size_t j = 0; j < k; ++j)
                if (list[j].cx == list[k].cx && list[j].cy == list[k].cy) {
                    list[k].cx = list[k].cy = removed;
                    break;
                }
    } else {
        algo::report_always("KuwaharaXX: Wrong Model, Procedure is canceled");
        return;
    }

    int lx = 0, ly = 0, rx = 0, ry = 0;
    for (std::size_t k = 0; k < swept; ++k) {
        const sub_window &w = list[k];
        if (k == 0 || w.x0 < lx)
            lx = w.x0;
        if (k == 0 || w.y0 < ly)
            ly = w.y0;
        if (k == 0 || w.x1 > rx)
            rx = w.x1;
        if (k == 0 || w.y1 > ry)
            ry = w.y1;
    }
    std::string text = "Initial Number  " + to_string<int>(M * M) + "\nMedium Number  " +
                       to_string<int>(int(list.size())) + "\n\nLeft Up Border  " +
                       to_string<int>(lx) + "  " + to_string<int>(ly) + "\nRight Down Border  " +
                       to_string<int>(rx) + "  " + to_string<int>(ry) + "\n\n";
    for (std::size_t k = 0; k < list.size(); ++k) {
        const sub_window &w = list[k];
        text += to_string<int>(int(k)) + " > " + to_string<int>(w.x0) + " " + to_string<int>(w.x1) +
                " | " + to_string<int>(w.y0) + " " + to_string<int>(w.y1) + " # " +
                to_string<int>(w.cx) + " " + to_string<int>(w.cy) + "\n";
    }
    algo::report_always(text);

    std::vector<sub_window> live;
    for (const sub_window &w : list)
        if (!(w.cx == removed && w.cy == removed))
            live.push_back(w);
    const int nx = data.size[0], ny = data.size[1];
    float_store V;
    for (int pass = 0; pass < iter; ++pass) {
        // The copy keeps pixels already written in this pass out of the windows of later pixels.
        V = data;
        for (int y = 0; y < ny; ++y) {
            const bool *b = bkgr.row(y), *ro = roi.row(y);
            float *out = data.row(y);
            for (int x = 0; x < nx; ++x) {
                if (!ro[x] || b[x])
                    continue;
                // The pixel's own value stands if no box gives a sigma below the start value.
                float best = 1e30f, value = out[x];
                for (const sub_window &w : live) {
                    // Boxes are cut at the image edge; one lying wholly outside gets an empty
                    // range and a count of 0.
                    const int ya = std::max(y + w.y0, 0), yb = std::min(y + w.y1, ny - 1);
                    const int xa = std::max(x + w.x0, 0), xb = std::min(x + w.x1, nx - 1);
                    float sum = 0.0f;
                    int count = 0;
                    for (int yy = ya; yy <= yb; ++yy) {
                        const bool *bb = bkgr.row(yy), *rr = roi.row(yy);
                        const float *v = V.row(yy);
                        for (int xx = xa; xx <= xb; ++xx)
                            if (rr[xx] && !bb[xx]) {
                                sum += v[xx];
                                ++count;
                            }
                    }
                    if (count == 0)
                        continue; // sigma 1e30 never wins
                    // The mean must be complete before the spread is summed, hence two sweeps over
                    // the box.
                    const float m = sum / float(count);
                    float sq = 0.0f;
                    for (int yy = ya; yy <= yb; ++yy) {
                        const bool *bb = bkgr.row(yy), *rr = roi.row(yy);
                        const float *v = V.row(yy);
                        for (int xx = xa; xx <= xb; ++xx)
                            if (rr[xx] && !bb[xx])
                                sq += (v[xx] - m) * (v[xx] - m);
                    }
                    // Divides by count, not count - 1, so a box reduced to one processed pixel has
                    // sigma 0 and wins unless an earlier box also reached 0.
                    const float sigma = std::sqrt(sq / float(count));
                    if (sigma < best) {
                        best = sigma;
                        value = m;
                    }
                }
                out[x] = value;
            }
        }
    }
}
