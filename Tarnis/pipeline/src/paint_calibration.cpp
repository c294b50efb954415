/*
 * Turns wind-off and wind-on intensity bitmaps, or a ratio already made from them, into ratio,
 * pressure, temperature and pressure coefficient cards, pixel by pixel. The paths that use a paint
 * law first solve it for a factor f at the reference condition, then evaluate it at x = R f with
 * the coefficients of the wind-on condition. Bitmap sizes are compared before the solving and
 * before the pixel loops, which index the stores without further checks. Background pixels and
 * pixels outside the ROI get the value 0. The public functions mostly choose which quantity plays
 * which part, and a refusal comes back as false.
 */
#include "tarnis/pipeline/paint_calibration.h"

#include "algorithms/core/quiet_mode.h"
#include "api/units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

using tarnis::bm_card;
using tarnis::bm_view;
using tarnis::calibration_epsilon;

namespace {

const char *const different_sizes = "Working Bitmaps Have Different Dimensions!";
const char *const incorrect_coefficients =
    "Calibration coefficients for PSP acquisition are incorrect. Pressure field will be wrong";
const char *const coefficient_error = "Error in Paint Calibration Coefficients";

// The magnitude is compared, so a negative coefficient of some size passes too. NaN fails, since a
// comparison with it is false, and is then treated like a value near zero.
bool above(float x) {
    return std::fabs(x) > calibration_epsilon;
}

template <class T> bool fits(const qor::arrayStore<T, 2> &s, int nx, int ny) {
    return s.size[0] == nx && s.size[1] == ny;
}
bool fits(const bm_view &v, int nx, int ny) {
    return fits(v.data, nx, ny) && fits(v.bkgr, nx, ny) && fits(v.roi, nx, ny);
}

// Every store (masks too, so no loop reads outside one) has the first's size.
bool same_sizes(std::initializer_list<const bm_view *> inputs, const bm_card &card) {
    // The card's data store sets the size that the card's own masks and the inputs must match.
    const int nx = card.data.size[0], ny = card.data.size[1];
    bool ok = fits(card.data, nx, ny) && fits(card.bkgr, nx, ny) && fits(card.roi, nx, ny);
    // A null view stands for a reference given as a constant, which has no size to compare.
    for (const bm_view *v : inputs)
        ok = ok && (v == nullptr || fits(*v, nx, ny));
    if (!ok)
        algo::report(different_sizes);
    return ok;
}

// The calibration's three coefficients at v, in single precision.
struct coefficients {
    float a, b, c;
};
// Row k of gamma holds a quadratic in v, constant term first, and gives coefficient k. A row of 1,
// 2, 3 at v = 2 gives 3*2*2 + (2*2 + 1) = 17.
coefficients at(const qor::paintFeatures &paint, float v) {
    float r[3];
    for (int k = 0; k < 3; ++k) {
        const float g1 = float(paint.gamma[k][0]), g2 = float(paint.gamma[k][1]),
                    g3 = float(paint.gamma[k][2]);
        r[k] = g3 * v * v + (g2 * v + g1);
    }
    return {r[0], r[1], r[2]};
}

// The root f of C f^2 + B f + A = target with the positive square root, in a
// form that keeps its digits for small C; a linear law (C not above epsilon)
// is solved directly. False after the refusal message.
struct refusal {
    // Used only when B and C are both too small; a negative discriminant has its own text, which
    // answers to all_always alone.
    const char *text;
    bool always;     // the refusal of the law shown whatever quiet_mode says
    bool all_always; // every message shown whatever quiet_mode says
};
void tell(const char *text, bool always) {
    if (always)
        algo::report_always(text);
    else
        algo::report(text);
}
// With A = 0.2, B = 0.5, C = 0.3 and target 1, d is 0.25 + 0.96 = 1.21, the root is 1.1 and f =
// 1.6 / 1.6 = 1. On false f is left as the caller set it.
bool normalising_factor(const coefficients &k, float target, const refusal &r, float &f) {
    // Without B and C the law is a constant, so no f can bring it to the target and the divisions
    // below would have nothing usable to divide by.
    if (!above(k.b) && !above(k.c)) {
        tell(r.text, r.always || r.all_always);
        return false;
    }
    const float d = k.b * k.b - (k.a - target) * (4 * k.c);
    // No real f reaches the target here, and the square root below would give NaN.
    if (d < 0) {
        tell(coefficient_error, r.all_always);
        return false;
    }
    // This has to come before the division by 2 C. B is above epsilon in magnitude at this point,
    // because the first test has already refused the case where both are small.
    if (!above(k.c)) {
        f = (target - k.a) / k.b;
        return true;
    }
    const float root = std::sqrt(d);
    // Both forms give the same root. The sign of B picks the one that adds two terms of like sign,
    // so close numbers are not subtracted. With A = 0, B = -1, C = 1 and target 2, the root is 3
    // and f = (3 + 1) / 2 = 2.
    if (k.b <= 0) {
        f = (root - k.b) / (2 * k.c);
        return true;
    }
    f = 2 * (target - k.a) / (k.b + root);
    return true;
}

// The ratio inputs: a reference is an image or, without one, a constant.
struct ratio_inputs {
    // The views are referred to and not copied, so they must outlive this struct; the public
    // functions build it within a single call.
    const bm_view &off_sens;
    const bm_view *off_refe;
    // Read only when off_refe is null; with a reference image the callers pass 0 here.
    float x_off;
    const bm_view &on_sens;
    const bm_view *on_refe;
    float x_on;
};

// Writes the card's masks and, unless masks_only, its values: 0 everywhere and
// value(R) on each processed pixel whose ratio can be formed. A pixel whose
// ratio cannot be formed (a reference or the wind-on quotient not above
// epsilon) becomes background.
template <class Value>
void fill_card(const ratio_inputs &in, const bm_card &card, bool masks_only, Value value) {
    // The loops run over the card's size and trust it for the inputs too, so same_sizes must have
    // passed first.
    const int nx = card.data.size[0], ny = card.data.size[1];
    for (int y = 0; y < ny; ++y) {
        // Entries 0 and 1 are the two sens images; entries 2 and 3 are the references and stay
        // null for constants, hence the tests before they are read.
        const bool *bk[4] = {in.off_sens.bkgr.row(y), in.on_sens.bkgr.row(y),
                             in.off_refe ? in.off_refe->bkgr.row(y) : nullptr,
                             in.on_refe ? in.on_refe->bkgr.row(y) : nullptr};
        const bool *ro[4] = {in.off_sens.roi.row(y), in.on_sens.roi.row(y),
                             in.off_refe ? in.off_refe->roi.row(y) : nullptr,
                             in.on_refe ? in.on_refe->roi.row(y) : nullptr};
        const float *s_off = in.off_sens.data.row(y), *s_on = in.on_sens.data.row(y);
        const float *r_off = in.off_refe ? in.off_refe->data.row(y) : nullptr;
        const float *r_on = in.on_refe ? in.on_refe->data.row(y) : nullptr;
        bool *cb = card.bkgr.row(y), *cr = card.roi.row(y);
        float *cv = card.data.row(y);
        for (int x = 0; x < nx; ++x) {
            // Background in one input is enough to make the pixel background, while the ROI needs
            // all inputs to agree.
            bool b = bk[0][x] || bk[1][x], r = ro[0][x] && ro[1][x];
            if (bk[2]) {
                b = b || bk[2][x];
                r = r && ro[2][x];
            }
            if (bk[3]) {
                b = b || bk[3][x];
                r = r && ro[3][x];
            }
            float v = 0;
            if (!b && r) {
                const float ref_off = r_off ? r_off[x] : in.x_off;
                const float ref_on = r_on ? r_on[x] : in.x_on;
                // A wind-on reference that is too small gives the quotient 0, which the next test
                // rejects, so one test covers both failures.
                const float q_on = above(ref_on) ? s_on[x] / ref_on : 0.0f;
                // Wind-off 200 over 100 is 2, wind-on 50 over 100 is 0.5, and the ratio passed on
                // is 2 / 0.5 = 4.
                if (above(ref_off) && above(q_on))
                    v = value((s_off[x] / ref_off) / q_on);
                else
                    b = true;
            }
            cb[x] = b;
            cr[x] = r;
            // With masks_only the card keeps the values it had, even where its masks have just
            // changed.
            if (!masks_only)
                cv[x] = v;
        }
    }
}

bool ratio(const ratio_inputs &in, const bm_card &card) {
    if (!same_sizes({&in.off_sens, in.off_refe, &in.on_sens, in.on_refe}, card))
        return false;
    fill_card(in, card, false, [](float r) { return r; });
    return true;
}

// The calibrated value of x = R f with the coefficients at the wind-on state.
bool calibrated(const ratio_inputs &in, const bm_card &card, const qor::paintFeatures &paint,
                float normalising_v, float target, float wind_on_v, bool always_refuse) {
    // On a size mismatch the card is left untouched, unlike the coefficient refusal below.
    if (!same_sizes({&in.off_sens, in.off_refe, &in.on_sens, in.on_refe}, card))
        return false;
    float f = 0;
    if (!normalising_factor(at(paint, normalising_v), target,
                            {incorrect_coefficients, always_refuse, false}, f)) {
        // The masks are still written although no value can be computed, so false does not mean an
        // unchanged card. The function passed here has no effect on the result.
        fill_card(in, card, true, [](float r) { return r; });
        return false;
    }
    const coefficients on = at(paint, wind_on_v);
    fill_card(in, card, false, [&](float r) {
        // When R is 1 and wind_on_v equals normalising_v, x is f and the law returns the target
        // again, which is what the normalising is for.
        const float x = r * f;
        return x * on.c * x + (x * on.b + on.a);
    });
    return true;
}

// The card takes the source's masks and value(v) on each processed pixel,
// unless the divisor is too small.
template <class Value>
bool from_pressure(const bm_view &p, float divisor, const char *small, const bm_card &card,
                   Value value) {
    if (!same_sizes({&p}, card))
        return false;
    // The test comes before the pixel loop, so a refusal leaves the card as it was. It also
    // applies to callers that multiply by the divisor.
    if (std::fabs(divisor) < calibration_epsilon) {
        algo::report(small);
        return false;
    }
    const int nx = card.data.size[0], ny = card.data.size[1];
    for (int y = 0; y < ny; ++y) {
        const bool *pb = p.bkgr.row(y), *pr = p.roi.row(y);
        const float *pv = p.data.row(y);
        bool *cb = card.bkgr.row(y), *cr = card.roi.row(y);
        float *cv = card.data.row(y);
        for (int x = 0; x < nx; ++x) {
            // The source pixel is read in full before the card is written, because the in-place
            // functions pass the same stores as both.
            const bool b = pb[x], r = pr[x];
            const float v = (!b && r) ? value(pv[x]) : 0.0f;
            cb[x] = b;
            cr[x] = r;
            cv[x] = v;
        }
    }
    return true;
}

} // namespace

// The views are parameters held by value, so their addresses stay valid until the call returns.
bool ratio_from_images(bm_view off_sens, bm_view off_refe, bm_view on_sens, bm_view on_refe,
                       bm_card card) {
    return ratio({off_sens, &off_refe, 0, on_sens, &on_refe, 0}, card);
}

bool ratio_from_constants(bm_view off_sens, float x_off, bm_view on_sens, float x_on,
                          bm_card card) {
    return ratio({off_sens, nullptr, x_off, on_sens, nullptr, x_on}, card);
}

// The factor is solved at toff so that the law gives pref, and the pixels are evaluated at ton.
// The result is therefore in the unit of pref, which must be the one the coefficients expect. The
// last argument shows the coefficient refusal whatever quiet_mode says.
bool psp_pressure_from_images(bm_view off_sens, bm_view off_refe, bm_view on_sens, bm_view on_refe,
                              float toff, float ton, bm_card card, float pref,
                              qor::paintFeatures paint) {
    return calibrated({off_sens, &off_refe, 0, on_sens, &on_refe, 0}, card, paint, toff, pref, ton,
                      true);
}

// Same calculation with constant references, but the coefficient refusal goes through the ordinary
// report.
bool psp_pressure_from_constants(bm_view off_sens, float x_off, bm_view on_sens, float x_on,
                                 float toff, float ton, bm_card card, float pref,
                                 qor::paintFeatures paint) {
    return calibrated({off_sens, nullptr, x_off, on_sens, nullptr, x_on}, card, paint, toff, pref,
                      ton, false);
}

// Pressure and temperature change places: the coefficients are taken at a pressure and the law
// yields a temperature. The factor is solved at pref for toff, and the pixels are evaluated at
// pstat + q.
bool tsp_temperature_from_images(bm_view off_sens, bm_view off_refe, bm_view on_sens,
                                 bm_view on_refe, float pref, float pstat, float q, bm_card card,
                                 float toff, qor::paintFeatures paint) {
    return calibrated({off_sens, &off_refe, 0, on_sens, &on_refe, 0}, card, paint, pref, toff,
                      pstat + q, false);
}

bool tsp_temperature_from_constants(bm_view off_sens, float x_off, bm_view on_sens, float x_on,
                                    float pref, float pstat, float q, bm_card card, float toff,
                                    qor::paintFeatures paint) {
    return calibrated({off_sens, nullptr, x_off, on_sens, nullptr, x_on}, card, paint, pref, toff,
                      pstat + q, false);
}

bool pressure_to_p_pstat(bm_view pressure, float pstat, bm_card card) {
    return from_pressure(pressure, pstat, "Static Pressure Value is Too Small!", card,
                         [pstat](float p) { return p / pstat; });
}

// Only q is tested, as pstat is just subtracted. A pressure of 101000 with pstat 100000 and q 2000
// gives 0.5.
bool pressure_to_cp(bm_view pressure, float pstat, float q, bm_card card) {
    return from_pressure(pressure, q, "Dynamic Pressure Value is Too Small!", card,
                         [pstat, q](float p) { return (p - pstat) / q; });
}

bool convert_p_pstat_to_pressure(bm_view p_pstat, bm_card pressure, float pstat) {
    return from_pressure(p_pstat, pstat, "Static Pressure Value is Too Small!", pressure,
                         [pstat](float v) { return pstat * v; });
}

bool convert_pressure_to_p_pstat(bm_view pressure, bm_card p_pstat, float pstat) {
    return pressure_to_p_pstat(pressure, pstat, p_pstat);
}

// Inverse of pressure_to_cp: 0.5 with q 2000 and pstat 100000 gives 101000 again.
bool convert_cp_to_pressure(bm_view cp, bm_card pressure, float pstat, float q) {
    return from_pressure(cp, q, "Dynamic Pressure Value is Too Small!", pressure,
                         [pstat, q](float v) { return q * v + pstat; });
}

bool convert_pressure_to_cp(bm_view pressure, bm_card cp, float pstat, float q) {
    return pressure_to_cp(pressure, pstat, q, cp);
}

namespace {

// A(s1) + B(s1) x + C(s1) x^2 with x = f v, f from the law at s0 and the target.
bool ratio_conversion(const bm_view &ratio, const bm_card &card, const qor::paintFeatures &paint,
                      float s0, float target, float s1, const char *incorrect) {
    // Checked ahead of from_pressure's own check, so that a size mismatch is reported before the
    // coefficients are judged.
    if (!same_sizes({&ratio}, card))
        return false;
    float f = 0;
    // Both flags are set, so either refusal is shown regardless of quiet_mode. In contrast to
    // calibrated, the masks are not written on this way out.
    if (!normalising_factor(at(paint, s0), target, {incorrect, true, true}, f))
        return false;
    const coefficients on = at(paint, s1);
    // The law has no divisor of its own, so 1 is passed to reuse the mask copying and the loop.
    return from_pressure(ratio, 1.0f, "", card, [&](float v) {
        const float x = f * v;
        return on.a + on.b * x + on.c * x * x;
    });
}

} // namespace

bool convert_ratio_to_psp_pressure(bm_view ratio, bm_card pressure, const qor::paintFeatures &paint,
                                   float tref, float pref, float ton) {
    return ratio_conversion(ratio, pressure, paint, tref, pref, ton,
                            "Calibration coefficients for PSP are incorrect.");
}

bool convert_ratio_to_temperature(bm_view ratio, bm_card temperature,
                                  const qor::paintFeatures &paint, float pref, float tref,
                                  float pstat, float q) {
    return ratio_conversion(ratio, temperature, paint, pref, tref, pstat + q,
                            "Calibration coefficients for TSP are incorrect.");
}

// Leaves each pixel inside the ROI and off the background, so the cleared bitmap counts as
// processed with the value 0.
void clear_bms(float_store &data, bool_store &bkgr, bool_store &roi, qor::markersArray &markers) {
    std::fill_n(data.data, data.count, 0.0f);
    std::fill_n(bkgr.data, bkgr.count, false);
    std::fill_n(roi.data, roi.count, true);
    markers.clear();
}

// Takes pref in pascals and leaves the pressures in pascals, although the law itself works in the
// paint's unit.
bool pressure_from_ratio_in_place(float_store &data, bool_store &bkgr, bool_store &roi, float toff,
                                  float ton, float pref, const qor::paintFeatures &paint) {
    const std::string &unit = paint.default_pressure_unit;
    const float pref_paint = float(convert_pressure(double(pref), "pa", unit));
    const bm_card card{data, bkgr, roi};
    // Each pixel is read before it is written, so the card may be the ratio.
    if (!convert_ratio_to_psp_pressure({data, bkgr, roi}, card, paint, toff, pref_paint, ton))
        return false;
    const double to_pa = convert_pressure(1, unit, "pa");
    // Only processed pixels need scaling, since the conversion has set the others to 0.
    for (std::uint64_t k = 0; k < data.count; ++k)
        if (!bkgr.data[k] && roi.data[k])
            data.data[k] = float(double(data.data[k]) * to_pa);
    return true;
}

// The stored pressures, pstat and q must share one unit; pressure_from_ratio_in_place leaves
// pascals.
bool cp_in_place(float_store &data, bool_store &bkgr, bool_store &roi, float pstat, float q) {
    return pressure_to_cp({data, bkgr, roi}, pstat, q, {data, bkgr, roi});
}
