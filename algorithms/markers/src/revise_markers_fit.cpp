#include "algorithms/markers/revise_markers_fit.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/marker_cell.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/subpixel_peak.h"
#include "algorithms/markers/fill_up_markers.h"
#include "count_check.h"
#include "daxo/messages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct fit_setup {
    float_store C; // smoothed contrast
    double R = 0;
    float Rf = 0;
    int I = 8, M = 4;
};

bool qualifies(const bool_store &bkgr, const bool_store &roi, int x, int y) {
    return x >= 0 && y >= 0 && x < bkgr.size[0] && y < bkgr.size[1] &&
           algo::processed(bkgr(x, y), roi(x, y));
}

// The steps both routines share: refusals, zone, contrast and its smoothing.
bool prepare(const float_store &data, const bool_store &bkgr, const bool_store &roi,
             const qor::markersArray &markers, int pos_neg, double radius, fit_setup &s) {
    algo::detail::require_masks(data, bkgr, roi);
    if (markers.size() == 0) {
        algo::report("No markers in active zone. Procedure is terminated");
        return false;
    }
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0 || !(radius > 0 && radius <= 1e5))
        return false;
    s.R = radius;
    s.Rf = float(radius);
    algo::detail::revise_fit_window(radius, s.I, s.M);

    bool_store zone(nx, ny);
    zone.fill(false);
    const float reach = 4 * s.Rf;
    for (const marker &m : markers.markers) {
        const algo::marker_cell_t c = algo::marker_cell(m, nx, ny);
        if (m.active && c.inside && qualifies(bkgr, roi, c.x, c.y))
            algo::for_disc_pixels(bkgr, roi, c.x, c.y, int(reach), reach * reach,
                                  [&](int x, int y) { zone(x, y) = true; });
    }
    float_store filled;
    filled = data;
    fill_up_markers(filled, bkgr, roi, markers, int(4 * radius));
    s.C = data;
    for (int y = 0; y < ny; ++y) {
        const float *v = data.row(y), *f = filled.row(y);
        float *c = s.C.row(y);
        for (int x = 0; x < nx; ++x) {
            const float d = pos_neg == 1 ? v[x] - f[x] : pos_neg == -1 ? f[x] - v[x] : v[x];
            c[x] = d < 0 ? 0 : d;
        }
    }
    gauss_filter(s.C, bkgr, zone, 1, 2 * s.Rf);
    return true;
}

// A marker's template (C on the processed disc pixels of radius R around its
// cell, 0 elsewhere in the I x I window) and the move to its weighted centre.
struct marker_start {
    int cx = 0, cy = 0, n = 0;
    float S0 = 0, cmin = 1e30f, cmax = -1e30f;
};

bool start_marker(const fit_setup &s, const bool_store &bkgr, const bool_store &roi, marker &m,
                  std::vector<float> &tmpl, marker_start &st) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    const algo::marker_cell_t c = algo::marker_cell(m, nx, ny);
    if (!c.inside || !qualifies(bkgr, roi, c.x, c.y))
        return false;
    st = marker_start{};
    st.cx = c.x;
    st.cy = c.y;
    std::fill(tmpl.begin(), tmpl.end(), 0.0f);
    float Sx = 0, Sy = 0;
    algo::for_disc_pixels(bkgr, roi, c.x, c.y, s.M - 1, s.Rf * s.Rf, [&](int x, int y) {
        const float v = s.C(x, y);
        tmpl[std::size_t(y - c.y + s.M) * s.I + std::size_t(x - c.x + s.M)] = v;
        st.S0 += v;
        Sx += float(x) * v;
        Sy += float(y) * v;
        ++st.n;
        st.cmin = std::min(st.cmin, v);
        st.cmax = std::max(st.cmax, v);
    });
    if (st.S0 > 1e-6f) {
        const float fx = Sx / st.S0, fy = Sy / st.S0;
        if (std::fabs(m.x - fx) < s.R)
            m.x = fx;
        if (std::fabs(m.y - fy) < s.R)
            m.y = fy;
    }
    return true;
}

// A template pixel of the model search: its offsets from the cell and its
// zero-mean contrast.
struct fit_pixel {
    float dx, dy, t;
};

// The normalised correlation of the model shifted by (ox, oy) with the
// template, both taken on the template's own pixels. Scoring the model on its
// own disc around the shifted centre would mostly measure how well that disc
// overlaps the template's disc around the cell, and every marker would go back
// to its cell whatever the spot's sub-pixel position; dividing by D itself
// instead of its root would favour models flattened by the shift.
float fit_score(const std::vector<fit_pixel> &px, float et, float amp, float Rf, float ox, float oy,
                std::vector<float> &a) {
    if (px.empty())
        return 0;
    const float lim = Rf * Rf;
    a.clear();
    float sum = 0;
    for (const fit_pixel &p : px) {
        const float du = p.dx - ox, dv = p.dy - oy;
        const float v = amp * std::exp(-(du * du + dv * dv) / lim);
        a.push_back(v);
        sum += v;
    }
    const float e = sum / float(a.size());
    float N = 0, D = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        const float d = a[i] - e;
        N += d * px[i].t;
        D += d * d;
    }
    D *= et;
    return D > 1e-30f ? N / std::sqrt(D) : 0.0f;
}

} // namespace

namespace algo::detail {

void revise_fit_window(double radius, int &I, int &M) {
    const int w = 2 * int(float(radius) + 0.5f) + 1;
    int p = 1;
    while (p < w)
        p *= 2;
    I = std::max(2 * p, 8);
    M = I / 2;
}

} // namespace algo::detail

void revise_markers_fit(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                        qor::markersArray &markers, int pos_neg, double radius, int mode) {
    fit_setup s;
    if (!prepare(data, bkgr, roi, markers, pos_neg, radius, s))
        return;
    // The sub-pixel step may leave the image near its border: one message a call.
    qor::message_flood_guard once;
    const int nx = data.size[0], ny = data.size[1];
    const int I = s.I, M = s.M;
    const float Rf = s.Rf;

    // Two passes of the C^2-weighted centre over a square around each active marker.
    const int l = std::max(1, int(2 * Rf * 0.5f + 0.5f));
    for (int pass = 0; pass < 2; ++pass)
        for (marker &m : markers.markers) {
            const algo::marker_cell_t c = algo::marker_cell(m, nx, ny);
            if (!m.active || !c.inside || !qualifies(bkgr, roi, c.x, c.y))
                continue;
            float sw = 0, sx = 0, sy = 0;
            algo::for_disc_pixels(bkgr, roi, c.x, c.y, l, (2 * Rf) * (2 * Rf), [&](int x, int y) {
                const float w = s.C(x, y) * s.C(x, y);
                sw += w;
                sx += w * float(x);
                sy += w * float(y);
            });
            if (sw > 1e-6f) {
                const float fx = sx / sw, fy = sy / sw;
                if (std::fabs(m.x - fx) < s.R)
                    m.x = fx;
                if (std::fabs(m.y - fy) < s.R)
                    m.y = fy;
            }
        }

    // The radius of the disc that the fill-up replaced around each marker.
    const float spot = float(int(4 * radius)) / 2;
    float_store P(nx, ny);
    P.fill(0);
    std::vector<float> tmpl(std::size_t(I) * I);
    float_store model(I, I), templ(I, I), turned(I, I);
    bool_store none(I, I), all(I, I);
    none.fill(false);
    all.fill(true);
    for (marker &m : markers.markers) {
        marker_start st;
        if (!start_marker(s, bkgr, roi, m, tmpl, st) || (mode != 0 && mode != 1))
            continue;
        // Plain correlation takes the whole spot that the fill-up separated: cut at R,
        // where the smoothed spot still stands at half its height, the template's edge
        // held the peak near the cell, and the marker moved only a third to a half of
        // the way to the spot. Phase-only correlation keeps the disc of R: it aligns
        // whatever edge the template has, and the faint edge of the wider disc leaves
        // its peak erratic.
        if (mode == 1) {
            std::fill(tmpl.begin(), tmpl.end(), 0.0f);
            algo::for_disc_pixels(bkgr, roi, st.cx, st.cy, M - 1, spot * spot, [&](int x, int y) {
                tmpl[std::size_t(y - st.cy + M) * I + std::size_t(x - st.cx + M)] = s.C(x, y);
            });
        }
        const float amp = (st.cmax - st.cmin) * 0.5f;
        for (int k = 0; k < I; ++k)
            for (int j = 0; j < I; ++j) {
                templ(j, k) = tmpl[std::size_t(k) * I + j];
                const float u = float(j - M + 1) / Rf, v = float(k - M + 1) / Rf;
                const float r2 = u * u + v * v;
                model(j, k) = r2 <= 1 && qualifies(bkgr, roi, st.cx - M + j, st.cy - M + k)
                                  ? amp * std::exp(-r2)
                                  : 0.0f;
            }
        if (mode == 0)
            phase_only_correlation(model, templ, I);
        else
            fft_cross_correlation(model, templ, I);
        for (int k = 0; k < I; ++k)
            for (int j = 0; j < I; ++j)
                turned(j, k) = model(I - 1 - j, I - 1 - k);
        gauss_filter(turned, none, all, 1, 5.001f);
        float best = -1e30f;
        int px = st.cx, py = st.cy;
        for (int k = 0; k < I; ++k)
            for (int j = 0; j < I; ++j) {
                const int x = st.cx - M + j, y = st.cy - M + k;
                if (!qualifies(bkgr, roi, x, y))
                    continue;
                const float v = turned(j, k);
                P(x, y) = v;
                if (v > best) {
                    best = v;
                    px = x;
                    py = y;
                }
            }
        float bx = float(px), by = float(py);
        BiCubic100(P, px, py, bx, by);
        m.x = bx;
        m.y = by;
    }
}

void revise_markers_fit_alt(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                            qor::markersArray &markers, int pos_neg, double radius, int mode) {
    fit_setup s;
    if (!prepare(data, bkgr, roi, markers, pos_neg, radius, s))
        return;
    const int I = s.I, M = s.M;
    const float Rf = s.Rf;
    std::vector<float> tmpl(std::size_t(I) * I), scratch;
    std::vector<fit_pixel> px;
    const int Z = int(Rf * 0.5f / 0.1f);
    for (marker &m : markers.markers) {
        marker_start st;
        if (!start_marker(s, bkgr, roi, m, tmpl, st) || mode != 2)
            continue;
        const float mean = st.n ? st.S0 / float(st.n) : 0.0f;
        px.clear();
        float et = 0;
        algo::for_disc_pixels(bkgr, roi, st.cx, st.cy, M - 1, Rf * Rf, [&](int x, int y) {
            const float t = s.C(x, y) - mean;
            px.push_back({float(x - st.cx), float(y - st.cy), t});
            et += t * t;
        });
        const float amp = (st.cmax - st.cmin) * 0.5f;
        auto score = [&](float ox, float oy) {
            return fit_score(px, et, amp, Rf, ox, oy, scratch);
        };
        float best = -1e30f, ox0 = 0, oy0 = 0;
        bool contrast = false;
        for (int b = -Z; b <= Z; ++b)
            for (int a = -Z; a <= Z; ++a) {
                const float ox = float(a) * 0.1f, oy = float(b) * 0.1f;
                const float v = score(ox, oy);
                contrast = contrast || v != 0;
                if (v > best) {
                    best = v;
                    ox0 = ox;
                    oy0 = oy;
                }
            }
        // Without contrast every offset scores 0: the marker stays at its centre.
        if (!contrast)
            continue;
        best = -1e30f;
        float ox1 = ox0, oy1 = oy0;
        for (int b = -25; b <= 25; ++b)
            for (int a = -25; a <= 25; ++a) {
                const float ox = ox0 + float(a) * 0.01f, oy = oy0 + float(b) * 0.01f;
                const float v = score(ox, oy);
                if (v > best) {
                    best = v;
                    ox1 = ox;
                    oy1 = oy;
                }
            }
        const float x1 = float(st.cx) + ox1, y1 = float(st.cy) + oy1;
        if (std::fabs(m.x - x1) < s.R)
            m.x = x1;
        if (std::fabs(m.y - y1) < s.R)
            m.y = y1;
    }
}
