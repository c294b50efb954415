#include "orvex/quick_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;

constexpr double no_value = -1e10;

// The function's values on a structured block whose grid fits them; null when
// the block has nothing to filter.
double *grid_values(master_t &m, int k, int b, int &ni, int &nj) {
    if (b < 0 || b >= m.blocks_number() || b >= int(m.topologies.size()) ||
        !m.topologies[size_t(b)])
        return nullptr;
    const qor::StructMesh *grid = m.topologies[size_t(b)]->as_struct();
    if (!grid || !qor::field_has_data_at(m.fields, k, b))
        return nullptr;
    qor::FieldBase<V> *f = m.fields[size_t(k)];
    // Fields made by another module's class are told by kind, not type.
    if (f->element() != qor::field_element::scalar)
        return nullptr;
    auto &values = static_cast<scalar_field *>(f)->blocks[b];
    if (grid->ni < 1 || grid->nj < 1 || std::int64_t(grid->ni) * grid->nj > values.size)
        return nullptr;
    ni = grid->ni;
    nj = grid->nj;
    return values.data;
}

// 1 at the centre, e^-2 at the corners; a window of one column or row weighs
// along it as its centre.
double gauss_weight(int y, int x, int hy, int hx) {
    const double ty = hy > 0 ? double(y - hy) / hy : 0.0;
    const double tx = hx > 0 ? double(x - hx) / hx : 0.0;
    return std::exp(-(ty * ty + tx * tx));
}

// A value equal to the lower threshold counts too, so that a constant block
// and each block's smallest value stay; a hole or a no-value mark never does.
bool counts(double u, double lo) { return u > lo || (u == lo && u != 0 && u > no_value); }

// One block's window and the buffers of its passes. The weight table covers
// only the offsets that can reach into the block; cells beyond the block still
// count against the whole window (`cells`, the sum of the full table).
struct block_filter {
    // Two columns side by side: each lane adds in its own column's order.
    using pair = double __attribute__((vector_size(16)));
    static constexpr int lanes = 8;
    int ni, nj;
    int hx, hy; // the window's half sizes
    int ex, ey; // the offsets that can stay inside the block
    int pitch;  // a padded row: ex empty cells on either side
    bool gauss;
    double cells;
    std::vector<double> weight; // (2 ey + 1) rows of (2 ex + 1)
    std::vector<double> value;  // padded rows: counting values, clamped; 0 elsewhere
    std::vector<double> weighs; // the same: 1 where a value counts, else 0
    std::vector<double> total, sum;

    block_filter(int ni_, int nj_, int wx, int wy, bool gauss_)
        : ni(ni_), nj(nj_), hx(wx / 2), hy(wy / 2), ex(std::min(hx, ni - 1)),
          ey(std::min(hy, nj - 1)), pitch(ni + 2 * ex), gauss(gauss_) {
        const int tw = 2 * ex + 1, th = 2 * ey + 1;
        weight.assign(size_t(tw) * size_t(th), 1.0);
        if (gauss) {
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    weight[size_t(y) * size_t(tw) + size_t(x)] =
                        gauss_weight(y - ey + hy, x - ex + hx, hy, hx);
            cells = 0;
            for (int y = 0; y < wy; ++y)
                for (int x = 0; x < wx; ++x)
                    cells += gauss_weight(y, x, hy, hx);
        } else {
            cells = double(wx) * double(wy);
        }
        value.assign(size_t(pitch) * size_t(nj) + lanes, 0.0);
        weighs.assign(value.size(), 0.0);
        total.resize(size_t((ni + lanes - 1) / lanes * lanes));
        sum.resize(total.size());
    }

    // The window sums of row r, a few columns at a time kept in registers.
    // Each node adds its cells in window order, rows then columns, so the sums
    // are those of a node-by-node walk; the padding adds exact zeros. Columns
    // past the row's end read the padding after it and are not kept.
    template <bool weighted>
    void row_sums(int r) {
        const int tw = 2 * ex + 1;
        const int r0 = std::max(0, r - hy), r1 = std::min(nj - 1, r + hy);
        for (int c0 = 0; c0 < ni; c0 += lanes) {
            pair t[lanes / 2] = {}, s[lanes / 2] = {};
            for (int rr = r0; rr <= r1; ++rr) {
                const double *w = weight.data() + size_t(rr - r + ey) * size_t(tw);
                const double *vr = value.data() + size_t(rr) * size_t(pitch) + size_t(c0);
                const double *cr = weighs.data() + size_t(rr) * size_t(pitch) + size_t(c0);
                for (int x = 0; x < tw; ++x) {
                    const pair g = {w[x], w[x]};
                    for (int j = 0; j < lanes / 2; ++j) {
                        pair v, c;
                        std::memcpy(&v, vr + x + 2 * j, sizeof v);
                        std::memcpy(&c, cr + x + 2 * j, sizeof c);
                        if constexpr (weighted) {
                            t[j] += g * v;
                            s[j] += g * c;
                        } else {
                            t[j] += v;
                            s[j] += c;
                        }
                    }
                }
            }
            std::memcpy(total.data() + c0, t, sizeof t);
            std::memcpy(sum.data() + c0, s, sizeof s);
        }
    }

    void pass(double *f, const QuickFilterParams &p) {
        const size_t n = size_t(ni) * size_t(nj);
        double block_min = DBL_MAX, block_max = -DBL_MAX;
        for (size_t i = 0; i < n; ++i) {
            if (f[i] < block_min)
                block_min = f[i];
            if (f[i] > block_max)
                block_max = f[i];
        }
        const double lo = std::max(block_min, p.minValue);
        const double hi = std::min(block_max, p.maxValue);
        const double frac = p.darningPercent * 0.01;
        const bool holes_go = frac > 0.001, values_go = frac < 0.99999;
        for (int r = 0; r < nj; ++r) {
            const double *fr = f + size_t(r) * size_t(ni);
            double *vr = value.data() + size_t(r) * size_t(pitch) + size_t(ex);
            double *cr = weighs.data() + size_t(r) * size_t(pitch) + size_t(ex);
            for (int c = 0; c < ni; ++c) {
                const double u = fr[c];
                const bool in = counts(u, lo);
                vr[c] = in ? (u > hi ? hi : u) : 0.0;
                cr[c] = in ? 1.0 : 0.0;
            }
        }
        for (int r = 0; r < nj; ++r) {
            double *fr = f + size_t(r) * size_t(ni);
            bool any = false;
            for (int c = 0; c < ni && !any; ++c)
                any = fr[c] == 0 ? holes_go : values_go;
            if (!any)
                continue;
            if (gauss)
                row_sums<true>(r);
            else
                row_sums<false>(r);
            for (int c = 0; c < ni; ++c) {
                const bool hole = fr[c] == 0;
                if (!(hole ? holes_go : values_go))
                    continue;
                const double s = sum[size_t(c)];
                if ((hole && (cells - s) / cells >= frac) || s == 0)
                    fr[c] = no_value;
                else
                    fr[c] = total[size_t(c)] / s;
            }
        }
    }
};

} // namespace

void quick_filter_block(master_t &master, int functionIndex, const QuickFilterParams &params,
                        int block) {
    int ni = 0, nj = 0;
    double *f = grid_values(master, functionIndex, block, ni, nj);
    if (!f || params.windowX <= 0 || params.windowY <= 0 || params.passCount < 1)
        return;
    const int wx = params.windowX % 2 ? params.windowX : params.windowX + 1;
    const int wy = params.windowY % 2 ? params.windowY : params.windowY + 1;
    block_filter filter(ni, nj, wx, wy, params.method == 1);
    for (int k = 0; k < params.passCount; ++k)
        filter.pass(f, params);
}

void quick_filter(master_t &master, int functionIndex, const QuickFilterParams &params) {
    for (int b = 0; b < master.blocks_number(); ++b)
        quick_filter_block(master, functionIndex, params, b);
}
