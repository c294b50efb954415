/*
 * Smooths one scalar field in place on the structured blocks of a grid, to give the values a
 * faster form is compared with. The outer function hands over block after block; for each, the
 * weight table is built once and shared by the passes. A pass copies the values, takes its limits
 * from that copy and writes nodes from it, so the visiting order has no effect. A result of -1e10
 * marks a node left without a value.
 */
#pragma once

// The quick filter's one pass written node by node, as plainly as it reads:
// a full copy of the block, the whole weight table and each window walked row
// by row. The library's form must give the same values to the bit.
#include "orvex/quick_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace orvex_test {

inline void quick_filter_plain_block(qor::FieldMaster<qor::xyzVec<double>> &m, int k,
                                     const QuickFilterParams &p, int b) {
    using scalar_field = qor::Field<double, qor::xyzVec<double>>;
    qor::StructMesh *grid = m.topologies[size_t(b)]->as_struct();
    if (!grid || !m.fields[size_t(k)]->has_data(b) || p.windowX <= 0 || p.windowY <= 0)
        return;
    const int ni = grid->ni, nj = grid->nj;
    double *f = static_cast<scalar_field *>(m.fields[size_t(k)])->blocks[b].data;
    // An even window grows by one to have a centre node: 4 becomes 5, reaching 2 nodes to either
    // side.
    const int wx = p.windowX % 2 ? p.windowX : p.windowX + 1;
    const int wy = p.windowY % 2 ? p.windowY : p.windowY + 1;
    const int hx = wx / 2, hy = wy / 2;
    const bool gauss = p.method == 1;
    std::vector<std::vector<double>> weight(size_t(wy), std::vector<double>(size_t(wx), 1.0));
    double whole = 0;
    for (int y = 0; y < wy; ++y)
        for (int x = 0; x < wx; ++x) {
            // Offsets are scaled to -1..1; a window of 1 has half width 0 and would divide by
            // zero.
            const double ty = hy ? double(y - hy) / hy : 0.0, tx = hx ? double(x - hx) / hx : 0.0;
            if (gauss)
                weight[size_t(y)][size_t(x)] = std::exp(-(ty * ty + tx * tx));
            whole += weight[size_t(y)][size_t(x)];
        }
    for (int pass = 0; pass < p.passCount; ++pass) {
        const std::vector<double> s(f, f + ni * nj);
        double block_min = DBL_MAX, block_max = -DBL_MAX;
        for (double v : s) {
            block_min = std::min(block_min, v);
            block_max = std::max(block_max, v);
        }
        const double lo = std::max(block_min, p.minValue);
        const double hi = std::min(block_max, p.maxValue);
        const double frac = p.darningPercent * 0.01;
        for (int r = 0; r < nj; ++r)
            for (int c = 0; c < ni; ++c) {
                const double v = s[size_t(c + r * ni)];
                // A value of exactly 0 is a hole. At 0 percent holes are skipped and other nodes
                // smoothed, at 100 percent the reverse, and in between both are handled.
                if (v == 0 ? !(frac > 0.001) : !(frac < 0.99999))
                    continue;
                double total = 0, sum = 0;
                for (int rr = std::max(0, r - hy); rr <= std::min(nj - 1, r + hy); ++rr)
                    for (int cc = std::max(0, c - hx); cc <= std::min(ni - 1, c + hx); ++cc) {
                        double u = s[size_t(cc + rr * ni)];
                        // Values under the lower limit are dropped, while those above the upper
                        // one are clamped and still count.
                        if (!(u > lo || (u == lo && u != 0 && u > -1e10)))
                            continue;
                        if (u > hi)
                            u = hi;
                        const double g = weight[size_t(rr - r + hy)][size_t(cc - c + hx)];
                        total += gauss ? g * u : u;
                        sum += gauss ? g : 1;
                    }
                // Weight cut off by the block's border counts as missing too. In a plain 3 x 3
                // window with 4 usable nodes, 5/9 = 0.56 is missing, so at 50 percent the hole
                // becomes -1e10.
                if ((v == 0 && (whole - sum) / whole >= frac) || sum == 0)
                    f[c + r * ni] = -1e10;
                else
                    f[c + r * ni] = total / sum;
            }
    }
}

inline void quick_filter_plain(qor::FieldMaster<qor::xyzVec<double>> &m, int k,
                               const QuickFilterParams &p) {
    for (int b = 0; b < m.blocks_number(); ++b)
        quick_filter_plain_block(m, k, p, b);
}

} // namespace orvex_test
