/*
 * Clears small enclosed patches, spreads one value, opens and closes, and takes majority votes on
 * boolean masks. The routines that take a value work on true pixels and invert the mask before and
 * after when the value is false. They run on a padded copy, whose margin lets windows reach past
 * the image edge and makes everything outside count as false, and unpad then copies the image part
 * back. mask_open_close is built entirely from calls to mask_dilate.
 */
#pragma once
// The boolean mask routines written as directly as possible, on padded copies
// pixel by pixel, for comparing the library's faster forms (tests only).

#include "image_samples.h"

#include <algorithm>

namespace plain {

// An empty mask counts as uniform too, since neither flag gets set.
inline bool uniform(const bool_store &m) {
    bool t = false, f = false;
    for (std::uint64_t k = 0; k < m.count; ++k)
        (m.data[k] ? t : f) = true;
    return !(t && f);
}

inline void invert(bool_store &m) {
    for (std::uint64_t k = 0; k < m.count; ++k)
        m.data[k] = !m.data[k];
}

// The mask inside a margin of `r` false pixels, and back.
inline bool_store padded(const bool_store &m, int r) {
    bool_store p = samples::filled(m.size[0] + 2 * r, m.size[1] + 2 * r, false);
    for (int y = 0; y < m.size[1]; ++y)
        for (int x = 0; x < m.size[0]; ++x)
            p(x + r, y + r) = m(x, y);
    return p;
}
inline void unpad(const bool_store &p, int r, bool_store &m) {
    for (int y = 0; y < m.size[1]; ++y)
        for (int x = 0; x < m.size[0]; ++x)
            m(x, y) = p(x + r, y + r);
}

inline void wipe_closed_regions(bool_store &mask, bool value, int iterations, int diameter) {
    const int r = diameter / 2;
    if (r < 1)
        return;
    if (!value)
        invert(mask);
    bool_store p = padded(mask, 1);
    const int w = p.size[0], h = p.size[1];
    for (int it = 0; it < iterations; ++it)
        for (int cy = 0; cy < h; ++cy)
            for (int cx = 0; cx < w; ++cx) {
                if (!p(cx, cy))
                    continue;
                // Half-widths rise by one up to 20, then by growing strides: 20 is followed by 22.
                // The loop goes on after a wipe, so larger boxes around the same centre are tried
                // as well.
                for (int m = 1; m <= r; m = m + 1 + m / 20) {
                    // Clamping puts the ring on the false margin at the image edge, so a patch
                    // touching the edge can still be enclosed.
                    const int y0 = std::max(cy - m, 0), y1 = std::min(cy + m, h - 1);
                    const int x0 = std::max(cx - m, 0), x1 = std::min(cx + m, w - 1);
                    bool ring = false;
                    for (int x = x0; x <= x1; ++x)
                        ring = ring || p(x, y0) || p(x, y1);
                    for (int y = y0; y <= y1; ++y)
                        ring = ring || p(x0, y) || p(x1, y);
                    // A box is wiped only if its whole outline is false. An isolated 3 by 3 patch
                    // needs m = 2 around its middle pixel, hence a diameter of at least 4.
                    if (ring)
                        continue;
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x)
                            p(x, y) = false;
                }
            }
    unpad(p, 1, mask);
    if (!value)
        invert(mask);
}

inline void mask_dilate(bool_store &mask, bool value, int type, int iterations, int diameter) {
    const int r = diameter / 2;
    if (r < 1 || uniform(mask) || (type != 8 && type != 4))
        return;
    if (!value)
        invert(mask);
    // The margin must be r wide because strokes from edge pixels reach that far. Sources are read
    // from the image area only, so pixels set in the margin never spread back.
    bool_store p0 = padded(mask, r);
    bool_store p1 = samples::copy_of(p0);
    const int nx = mask.size[0], ny = mask.size[1];
    for (int it = 0; it < iterations; ++it) {
        for (int y = r; y < r + ny; ++y)
            for (int x = r; x < r + nx; ++x)
                if (p0(x, y))
                    for (int t = -r; t <= r; ++t) {
                        p1(x, y + t) = true;
                        if (type == 4)
                            p1(x + t, y) = true;
                    }
        // Type 4 draws both strokes from p0, giving a plus shape. Type 8 draws columns into p1 and
        // then widens them into p0, giving a full square: for diameter 3, one pixel becomes 5 or 9
        // pixels.
        if (type == 4) {
            p0 = p1;
            continue;
        }
        for (int y = r; y < r + ny; ++y)
            for (int x = r; x < r + nx; ++x)
                if (p1(x, y))
                    for (int t = -r; t <= r; ++t)
                        p0(x + t, y) = true;
    }
    unpad(p0, r, mask);
    if (!value)
        invert(mask);
}

inline void mask_open_close(bool_store &mask, int kind, int type, int iterations, int diameter) {
    if (uniform(mask))
        return;
    // Spreading false shrinks the true areas, so kind 0 closes, kind 1 opens, and kind 2 opens and
    // then closes. Any other kind leaves the mask unchanged.
    const std::vector<bool> order = kind == 0   ? std::vector<bool>{true, false}
                                    : kind == 1 ? std::vector<bool>{false, true}
                                    : kind == 2 ? std::vector<bool>{false, true, true, false}
                                                : std::vector<bool>{};
    for (int it = 0; it < iterations; ++it)
        for (bool v : order)
            mask_dilate(mask, v, type, 1, diameter);
}

inline void mask_majority_filter(bool_store &mask, int type, int iterations, int diameter) {
    const int r = diameter / 2;
    if (r < 1 || uniform(mask) || (type != 8 && type != 4))
        return;
    bool_store p = padded(mask, r);
    const int nx = mask.size[0], ny = mask.size[1];
    // Half the neighbour count, centre excluded: for r = 1 that is 4 of 8 for type 8 and 2 of 4
    // for type 4.
    const int half = type == 8 ? ((2 * r + 1) * (2 * r + 1) - 1) / 2 : 2 * r;
    for (int it = 0; it < iterations; ++it) {
        // Votes are read from a snapshot, so the scan order within an iteration does not matter.
        const bool_store q = samples::copy_of(p);
        for (int y = r; y < r + ny; ++y)
            for (int x = r; x < r + nx; ++x) {
                int count = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        if ((dx || dy) && (type == 8 || dx == 0 || dy == 0))
                            count += q(x + dx, y + dy);
                // A tie keeps the pixel as it is. Margin pixels vote false, so with type 8 and r =
                // 1 a corner gets at most 3 votes and always ends up false.
                if (count != half)
                    p(x, y) = count > half;
            }
    }
    unpad(p, r, mask);
}

} // namespace plain
