/*
 * Grows or shrinks the foreground, the pixels whose bkgr flag is false, by one layer per step
 * within roi. Expansion gives each new pixel the mean of nearby foreground data, optionally
 * smoothed, while thinning changes flags alone. Both collect a step's changes separately and apply
 * them after the full scan, so a pixel changed in a step cannot influence the others until the
 * next one.
 */
#pragma once
// Foreground expansion and thinning written as directly as possible: every
// step scans the whole image with working copies, for comparing the library's
// faster forms bit for bit (tests only).

#include "algorithms/core/gauss_filter.h"

#include "image_samples.h"

namespace plain {

inline void foreground_expansion(float_store &data, bool_store &bkgr, const bool_store &roi,
                                 int steps, int mode, int smoothing) {
    static constexpr int eight[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                        {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    static constexpr int ring[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1},
                                        {2, -1},  {-2, 0},  {2, 0},  {-2, 1}, {2, 1},  {-2, 2},
                                        {-1, 2},  {0, 2},   {1, 2},  {2, 2}};
    const int nx = data.size[0], ny = data.size[1];
    for (int step = 0; step < steps; ++step) {
        // These are rebuilt at every step and describe only its new pixels: values holds their
        // means, fresh marks them, and kept is false exactly there.
        float_store values = samples::filled(nx, ny, 0.0f);
        bool_store kept = samples::filled(nx, ny, true), fresh = samples::filled(nx, ny, false);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!roi(x, y) || !bkgr(x, y))
                    continue;
                float sum = 0;
                int count = 0;
                auto take = [&](const int(&o)[2]) {
                    const int qx = x + o[0], qy = y + o[1];
                    if (qx >= 0 && qx < nx && qy >= 0 && qy < ny && roi(qx, qy) && !bkgr(qx, qy)) {
                        sum += data(qx, qy);
                        ++count;
                    }
                };
                for (const auto &o : eight)
                    take(o);
                // Tested before the outer ring is added, so foreground two pixels away never makes
                // a pixel join by itself.
                if (count == 0)
                    continue;
                // Mode 1 widens the average to the 5 by 5 window. With one adjacent pixel of 10
                // and two ring pixels of 16, the value is 42 / 3 = 14; in other modes it is 10.
                if (mode == 1)
                    for (const auto &o : ring)
                        take(o);
                values(x, y) = sum / count;
                kept(x, y) = false;
                fresh(x, y) = true;
            }
        if (smoothing > 0)
            gauss_filter(values, kept, fresh, 1, float(smoothing + 0.5));
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (fresh(x, y)) {
                    data(x, y) = values(x, y);
                    bkgr(x, y) = false;
                }
    }
}

inline void foreground_thinning(bool_store &bkgr, const bool_store &roi, int depth) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    bool any = false;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            any = any || bkgr(x, y);
    // The padding below counts as background, so without this exit a mask with no background would
    // be thinned from the image edges.
    if (!any)
        return;
    bool_store p = samples::filled(nx + 2, ny + 2, true);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            p(x + 1, y + 1) = bkgr(x, y);
    for (int step = 0; step < depth; ++step) {
        bool_store marks = samples::filled(nx, ny, false);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!roi(x, y) || p(x + 1, y + 1))
                    continue;
                // Background outside roi counts here too, though pixels there are never marked. A
                // 5 by 5 foreground block inside roi and surrounded by background shrinks to 3 by
                // 3 at depth 1 and to one pixel at depth 2.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && p(x + 1 + dx, y + 1 + dy))
                            marks(x, y) = true;
            }
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (marks(x, y))
                    p(x + 1, y + 1) = true;
    }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            bkgr(x, y) = p(x + 1, y + 1);
}

} // namespace plain
