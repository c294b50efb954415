/*
 * Moves each marker of the active image to the spot that matches the surroundings of the pattern
 * marker with the same index. A masked window is cut around each of the two markers, the windows
 * are centred on their means and cross-correlated, and the peak is refined below one pixel. The
 * pattern window then slides by the rounded offset and the pass repeats, at most five times, until
 * the remaining offset rounds to zero. A marker that fails keeps its position and is listed in a
 * single report at the end.
 */
#include "algorithms/markers/marker_shift_cc.h"

#include "algorithms/core/cross_correlation.h"
#include "algorithms/core/marker_cell.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/subpixel_peak_search.h"
#include "api/number_text.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Picks the smallest power of two that is not below the diameter, stopping at 1024, and allows a
// shift of a quarter of the diameter. A diameter of 50 gives w = 64, h = 32 and limit = 12.5. A
// diameter of zero or less skips the sizing, and the caller tests w > 0 before using a window.
algo::detail::shift_window algo::detail::marker_shift_window(int diameter) {
    shift_window s;
    if (diameter > 0) {
        s.w = 1;
        while (s.w < diameter && s.w < 1024)
            s.w *= 2;
    }
    s.h = s.w / 2;
    s.limit = 0.25f * float(diameter);
    return s;
}

namespace {

// The w x w windows and the correlation surface, made once per call.
struct shift_windows {
    int w, h;
    float_store A, P, C;
    std::vector<unsigned char> MA, MP; // 1: excluded

    explicit shift_windows(int w_)
        : w(w_), h(w_ / 2), A(w_, w_), P(w_, w_), C(w_, w_), MA(std::size_t(w_) * w_),
          MP(std::size_t(w_) * w_) {}

    // Window element (j, i) from image pixel (c0 + j + sx, r0 + i + sy) where
    // lo <= c0 + j < hi and lo_r <= r0 + i < hi_r (the kept square, tested
    // unshifted), the pixel lies in the image and is processed.
    static void fill(float_store &W, std::vector<unsigned char> &M, const float_store &data,
                     const bool_store &bkgr, const bool_store &roi, int c0, int r0, int sx, int sy,
                     int keep_lo, int keep_hi, int keep_lo_r, int keep_hi_r) {
        const int w = W.size[0], nx = data.size[0], ny = data.size[1];
        // Everything starts as zero and excluded, so each skip below simply leaves its element
        // that way, and nothing survives from the previous marker or pass.
        W.fill(0.0f);
        std::fill(M.begin(), M.end(), 1);
        for (int i = 0; i < w; ++i) {
            const int r = r0 + i;
            // The kept square is tested before the shift and the image bounds after it, so the
            // square stays on the same window elements while the image content slides beneath it.
            if (r < keep_lo_r || r >= keep_hi_r || r + sy < 0 || r + sy >= ny)
                continue;
            const float *d = data.row(r + sy);
            const bool *b = bkgr.row(r + sy), *q = roi.row(r + sy);
            float *out = W.row(i);
            for (int j = 0; j < w; ++j) {
                const int c = c0 + j, cs = c + sx;
                if (c < keep_lo || c >= keep_hi || cs < 0 || cs >= nx || b[cs] || !q[cs])
                    continue;
                out[j] = d[cs];
                M[std::size_t(i) * w + j] = 0;
            }
        }
    }
};

// Elements of magnitude below 1e-4, over the whole window.
int near_zero_count(const float_store &W) {
    int n = 0;
    for (std::uint64_t k = 0; k < W.count; ++k)
        n += std::fabs(W.data[k]) < 1e-4f;
    return n;
}

// Negates the window and excludes every element below its mean over all
// elements (dark markers).
void keep_dark(float_store &W, std::vector<unsigned char> &M) {
    // The mean covers excluded elements too, which count as 0. Window values 0, 0, 2, 6 become 0,
    // 0, -2, -6 with mean -2, so only the 6 is dropped. The mask is only ever set here, so
    // elements excluded earlier stay excluded.
    float sum = 0.0f;
    for (std::uint64_t k = 0; k < W.count; ++k) {
        W.data[k] = -W.data[k];
        sum += W.data[k];
    }
    const float mean = sum / float(W.count);
    for (std::uint64_t k = 0; k < W.count; ++k)
        if (W.data[k] < mean) {
            W.data[k] = 0.0f;
            M[k] = 1;
        }
}

// Subtracts the mean of the included elements from them; excluded ones become 0.
void centre_included(float_store &W, const std::vector<unsigned char> &M) {
    float sum = 0.0f;
    int n = 0;
    for (std::uint64_t k = 0; k < W.count; ++k)
        if (!M[k]) {
            sum += W.data[k];
            ++n;
        }
    // With nothing included the mean is taken as 0, which avoids dividing by zero and leaves a
    // window of zeros.
    const float mean = n > 0 ? sum / float(n) : 0.0f;
    for (std::uint64_t k = 0; k < W.count; ++k)
        W.data[k] = M[k] ? 0.0f : W.data[k] - mean;
}

// Rounds to the nearest integer with halves going away from zero: 0.4 gives 0, 0.5 gives 1 and
// -1.6 gives -2.
int rounded_step(float d) {
    const int n = int(std::trunc(std::fabs(d) + 0.5f));
    return d < 0.0f ? -n : n;
}

} // namespace

void MARKERSHIFTCC(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                   qor::markersArray &markers, const float_store &pattern_data,
                   const bool_store &pattern_bkgr, const bool_store &pattern_roi,
                   const qor::markersArray &pattern_markers, int polarity, int diameter) {
    if (markers.size() == 0) {
        algo::report_always("MARKERSHIFTCC: No Markers on Active image");
        return;
    }
    if (pattern_markers.size() == 0) {
        algo::report_always("MARKERSHIFTCC: No Markers on Pattern image");
        return;
    }
    if (markers.size() != pattern_markers.size()) {
        algo::report_always("MARKERSHIFTCC: Differenr Markers Number on Active & Pattern images");
        return;
    }
    if (data.size[0] != pattern_data.size[0]) {
        algo::report_always("MARKERSHIFTCC: X1 & X2 wrong dimensions");
        return;
    }
    if (data.size[1] != pattern_data.size[1]) {
        algo::report_always("MARKERSHIFTCC: Y1 & Y2 wrong dimensions");
        return;
    }
    algo::detail::require_masks(data, bkgr, roi);
    algo::detail::require_masks(pattern_data, pattern_bkgr, pattern_roi);

    const int nx = data.size[0], ny = data.size[1];
    const algo::detail::shift_window rule = algo::detail::marker_shift_window(diameter);
    const float L = rule.limit;
    // q and qp are half the side of the kept square in the active and pattern windows. For w = 64
    // both are 16, so a 32 x 32 square sits inside a margin of zeros. They differ only for w = 2,
    // where h is 1.
    const int w = rule.w, h = rule.h, q = h / 2, qp = h - h / 2;
    shift_windows win(w);
    std::string report;
    bool failed_any = false;

    for (int k = 0; k < markers.size(); ++k) {
        marker &m = markers.markers[std::size_t(k)];
        const marker &pm = pattern_markers.markers[std::size_t(k)];
        const algo::marker_cell_t a = algo::marker_cell(m, nx, ny);
        const algo::marker_cell_t p = algo::marker_cell(pm, nx, ny);
        int sx = 0, sy = 0, s = 1;
        float tx = 0.0f, ty = 0.0f, ox = 0.0f, oy = 0.0f;
        // A marker outside its image skips the loop and is reported with pass 1 and a zero shift.
        bool ok = a.inside && p.inside && w > 0;
        while (ok) {
            // The active window does not move between passes, but it must be refilled because the
            // steps below change it in place.
            shift_windows::fill(win.A, win.MA, data, bkgr, roi, a.x - h, a.y - h, 0, 0, a.x - q,
                                a.x + q, a.y - q, a.y + q);
            shift_windows::fill(win.P, win.MP, pattern_data, pattern_bkgr, pattern_roi, p.x - h,
                                p.y - h, sx, sy, p.x - qp, p.x + qp, p.y - qp, p.y + qp);
            const int za = near_zero_count(win.A), zp = near_zero_count(win.P);
            if (std::uint64_t(za) == win.A.count && std::uint64_t(zp) == win.P.count) {
                ok = false;
                break;
            }
            // Dark selection must come before centring, since it changes which elements the
            // centring mean includes.
            if (polarity == -1) {
                keep_dark(win.A, win.MA);
                keep_dark(win.P, win.MP);
            }
            centre_included(win.A, win.MA);
            centre_included(win.P, win.MP);
            int ix = 0, iy = 0, status = 0;
            // A flat surface has no peak to refine.
            if (!CrossCorrelation(win.A, win.P, win.C, false, true, false, false, ix, iy)) {
                ok = false;
                break;
            }
            float fx = 0.0f, fy = 0.0f;
            // The integer offset is turned into a surface position by adding h - 1, and the next
            // line undoes this. With h = 32 and ix = 3 the search starts at 34, and a peak at 34.2
            // gives dx = 3.2.
            find_subpixel_peak(win.C, h + ix - 1, h + iy - 1, fx, fy, 3, 3, status);
            const float dx = fx - float(h) + 1.0f, dy = fy - float(h) + 1.0f;
            // Finiteness is tested explicitly because comparisons with NaN are false and would let
            // it through. A refined peak more than 2 pixels from the integer one is rejected as
            // well.
            if (status == 1 || !std::isfinite(dx) || !std::isfinite(dy) ||
                std::fabs(dx - float(ix)) > 2.0f || std::fabs(dy - float(iy)) > 2.0f ||
                std::fabs(dx) > L || std::fabs(dy) > L) {
                ok = false;
                break;
            }
            // The total is the shift already applied to the pattern window plus the new offset, so
            // it must be taken before sx and sy advance.
            tx = float(sx) + dx;
            ty = float(sy) + dy;
            const int stepx = rounded_step(dx), stepy = rounded_step(dy);
            if (s == 5 || (stepx == 0 && stepy == 0))
                break;
            sx += stepx;
            sy += stepy;
            ++s;
        }
        // Single offsets within the limit can still add up beyond it: with a limit of 12.5, steps
        // of 10 and 5 total 15. Only this failure reports its shift; the others print zeros.
        if (ok && (std::fabs(tx) > L || std::fabs(ty) > L)) {
            ok = false;
            ox = tx;
            oy = ty;
        }
        if (ok) {
            // The new position comes from the pattern marker, including its fraction, and the old
            // marker contributes only its cell. With pm.x = 120.4, cells 120 and 100 and tx = 3.2,
            // the result is 120.4 - 23.2 = 97.2.
            m.x = pm.x - double(float(p.x - a.x) + tx);
            m.y = pm.y - double(float(p.y - a.y) + ty);
            continue;
        }
        failed_any = true;
        report.append("\n").append(to_string(k + 1)).append(" ").append(to_string(s));
        report.append(" : ").append(to_string<float>(ox)).append(" ").append(to_string<float>(oy));
    }
    if (failed_any) {
        report += "\n\n NOT all markers were placed correctly - try to enlarge Diameter";
        algo::report_always(report);
    }
}
