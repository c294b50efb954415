/*
 * Smooths each processed pixel over the first window tried around it in which the signal is flat
 * enough, shrinking the window until that holds, so that edges are left alone. Two copies of the
 * image do separate jobs: A, optionally prefiltered and enhanced and then rescaled, decides on the
 * window, while B keeps the input values that are averaged. Results go straight into data, which
 * works because the windows read A and B and not data. A pixel that finds no flat window keeps its
 * input value.
 */
#include "algorithms/filters/over_smart.h"

#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/filters/alpha_trimmed_filter.h"
#include "algorithms/filters/filter_set_3x3.h"
#include "count_check.h"
#include "float_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace {

// How far the window reaches from its pixel up, down, left and right, so {1, 1, 1, 1} is 3 by 3.
// The comparison lets the shrink loop notice a step that changed nothing.
struct extent {
    int u, d, l, r;
    bool operator==(const extent &) const = default;
};

} // namespace

void OverSmart(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl, bool pref,
               int npf, float alpha, bool enhan, int emode, int kind, float over, int ish) {
    algo::detail::require_masks(data, bkgr, roi);
    const char *refusal = nullptr;
    // NPF and EMODE are checked only when the step that uses them is switched on. Written as
    // !(over > 0), the last test also refuses a NaN.
    if (nl < 3)
        refusal = "OverSmart: NL < 3 , Procedure is Canceled";
    else if (nl > 99)
        refusal = "OverSmart: NL > 99 , Procedure is Canceled";
    else if (pref && npf < 3)
        refusal = "OverSmart: NPF < 3 , Procedure is Canceled";
    else if (pref && npf > 99)
        refusal = "OverSmart: NPF > 99 , Procedure is Canceled";
    else if (enhan && (emode < 1 || emode > 4))
        refusal = "OverSmart: Wrong EMODE, Procedure is Canceled";
    else if (kind < 0 || kind > 2)
        refusal = "OverSmart: Wrong KIND, Procedure is Canceled";
    else if (ish < 0 || ish > 3)
        refusal = "OverSmart: Wrong ISH, Procedure is Canceled";
    else if (!(over > 0.0f))
        refusal = "OverSmart: OVER <= 0.0 , Procedure is Canceled";
    if (refusal) {
        algo::report_always(refusal);
        return;
    }
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // An even NL goes up to the next odd size: NL 4 gives h = 2 and a side of 5.
    const int h = nl / 2, side = 2 * h + 1;
    algo::library_progress bar(algo::filter_bar_box);

    std::vector<float> K(std::size_t(side) * std::size_t(side));
    const float ih = 1.0f / float(h);
    for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx) {
            const float a = float(dx) * ih, b = float(dy) * ih;
            // The weight is 1 at the centre, about 0.37 in the middle of an edge and 0.14 in a
            // corner, whatever h is.
            K[std::size_t((dy + h) * side + dx + h)] = algo::detail::exp_float(-(a * a) - b * b);
        }
    const int nx = data.size[0], ny = data.size[1];
    float_store A(nx, ny), B(nx, ny);
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        const float *in = data.row(y);
        float *a = A.row(y), *c = B.row(y);
        for (int x = 0; x < nx; ++x)
            a[x] = c[x] = (r[x] && !b[x]) ? in[x] : 0.0f;
    }
    if (pref)
        alpha_trimmed_filter(A, bkgr, roi, alpha, float(npf), 1);
    if (enhan)
        S3X3ITER(A, bkgr, roi, 11 + emode, 1);

    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        const float *a = A.row(y);
        for (int x = 0; x < nx; ++x)
            if (r[x] && !b[x]) {
                if (!any || a[x] < lo)
                    lo = a[x];
                if (!any || a[x] > hi)
                    hi = a[x];
                any = true;
            }
    }
    const float range = hi - lo;
    // The negated comparison also stops on a NaN range. Without this check a flat image would
    // divide by zero below.
    if (!any || !(double(range) >= 0.000001)) {
        algo::report_always("OverSmart: Signal Range < 1.0e-6 , Procedure is Canceled");
        return;
    }
    // Brings A to 0 .. 255.999, so that OVER does not depend on the scale of the input: with
    // values from 100 to 300, OVER 10 allows a spread of about 7.8 input units.
    const float gain = 255.999f / range;
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        float *a = A.row(y);
        for (int x = 0; x < nx; ++x)
            if (r[x] && !b[x])
                a[x] = (a[x] - lo) * gain;
    }

    std::vector<float> values(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < ny; ++y) {
        bar.set_done(y, ny);
        const bool *b = bkgr.row(y), *r = roi.row(y);
        float *out = data.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!r[x] || b[x])
                continue;
            extent w{h, h, h, h}, remembered{0, 0, 0, 0};
            // Goes up by one for each round whose window equals the one before, so a stuck window
            // is given up after h + 1 such rounds: with h = 3, g runs from -3 to 1, and the parity
            // test at the end of the loop stops there.
            int g = -h;
            for (bool first = true;; first = false) {
                if (!first && w == remembered)
                    ++g;
                const int ya = std::max(y - w.u, 0), yb = std::min(y + w.d, ny - 1);
                const int xa = std::max(x - w.l, 0), xb = std::min(x + w.r, nx - 1);
                float amin = 0.0f, amax = 0.0f, sum = 0.0f;
                int minx = 0, miny = 0, maxx = 0, maxy = 0, count = 0;
                for (int yy = ya; yy <= yb; ++yy) {
                    const bool *bb = bkgr.row(yy), *rr = roi.row(yy);
                    const float *a = A.row(yy);
                    for (int xx = xa; xx <= xb; ++xx) {
                        if (!rr[xx] || bb[xx])
                            continue;
                        const float v = a[xx];
                        if (count == 0 || v < amin) {
                            amin = v;
                            minx = xx - x;
                            miny = yy - y;
                        }
                        if (count == 0 || v > amax) {
                            amax = v;
                            maxx = xx - x;
                            maxy = yy - y;
                        }
                        sum += v;
                        ++count;
                    }
                }
                const float mean = count ? sum / float(count) : 0.0f;
                if (count == 0 || amax - amin <= over) {
                    float s = 0.0f, wsum = 0.0f;
                    std::size_t nv = 0;
                    for (int yy = ya; yy <= yb; ++yy) {
                        const bool *bb = bkgr.row(yy), *rr = roi.row(yy);
                        const float *v = B.row(yy);
                        // Both indices into K count from the centre pixel, so a window cut at the
                        // image border or shrunk on one side still picks the right weights.
                        const float *k = &K[std::size_t((yy - y + h) * side)];
                        for (int xx = xa; xx <= xb; ++xx) {
                            if (!rr[xx] || bb[xx])
                                continue;
                            if (kind == 0) {
                                s += v[xx];
                                wsum += 1.0f;
                            } else if (kind == 1) {
                                const float kw = k[xx - x + h];
                                s += kw * v[xx];
                                wsum += kw;
                            } else {
                                values[nv++] = v[xx];
                            }
                        }
                    }
                    if (kind == 2) {
                        // Fewer than three values leave the pixel as it was. In descending order,
                        // index nv / 2 is the lower of two middle values: for 4, 3, 2, 1 it is 2.
                        if (nv >= 3) {
                            const auto mid = values.begin() + std::ptrdiff_t(nv / 2);
                            std::nth_element(values.begin(), mid,
                                             values.begin() + std::ptrdiff_t(nv), std::greater<>());
                            out[x] = *mid;
                        }
                    } else if (wsum > 0.5f) {
                        out[x] = s / wsum;
                    }
                    break;
                }
                // ISH 0 tries the full window only. ISH 1 takes one off every side per round and
                // gives up before a window of the lone pixel is tested.
                if (ish == 0)
                    break;
                if (ish == 1) {
                    w = {std::max(w.u - 1, 0), std::max(w.d - 1, 0), std::max(w.l - 1, 0),
                         std::max(w.r - 1, 0)};
                    if (w == extent{0, 0, 0, 0})
                        break;
                    continue;
                }
                remembered = w;
                // Pulls in one horizontal and one vertical side, those on which the extreme lies;
                // an offset of 0 counts as right or down. An extent may reach -1 here and is cut
                // back to 0 after the step.
                auto step_away = [&w](int ox, int oy) {
                    if (ox < 0)
                        --w.l;
                    else
                        --w.r;
                    if (oy < 0)
                        --w.u;
                    else
                        --w.d;
                };
                // With amin 10, mean 12 and amax 30 the maximum is farther off, 18 against 2, so
                // ISH 2 withdraws from the maximum. Equal distances, and ISH 3, trim all four
                // sides.
                const double up_dev = std::fabs(double(amax) - double(mean));
                const double down_dev = std::fabs(double(mean) - double(amin));
                if (ish == 2 && up_dev > down_dev)
                    step_away(maxx, maxy);
                else if (ish == 2 && down_dev > up_dev)
                    step_away(minx, miny);
                else
                    w = {w.u - 1, w.d - 1, w.l - 1, w.r - 1};
                w = {std::max(w.u, 0), std::max(w.d, 0), std::max(w.l, 0), std::max(w.r, 0)};
                // Extents that add up to 3 or less end the search, so {1, 1, 1, 1} is tested but
                // {1, 1, 1, 0} is not.
                if (w.u + w.d + w.l + w.r <= 3)
                    break;
                // A step can leave w unchanged, for example when the extreme is the pixel itself
                // and the right and lower extents are already 0. The same statistics would then
                // repeat for ever.
                if (std::max(g, 0) % 2 == 1)
                    break;
            }
        }
    }
}
