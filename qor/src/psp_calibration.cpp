/*
 * Turns an image of intensity ratios into Cp, P/Pstat or pressure through a paint model p = A +
 * B*x + C*x*x, whose coefficients depend on temperature. The wind-off state first fixes a scale
 * factor for the ratio; then each pixel is evaluated with the wind-on coefficients. Work is done
 * in the paint's units, in place, and the optional limits are applied last.
 */
#include "qor/psp_calibration.h"

#include "api/generic_error.h"
#include "api/image.h"
#include "api/log.h"
#include "api/units.h"
#include "daxo/messages.h"

#include <cmath>

namespace {
// 1e-10 in single precision: coefficients at or below it count as absent.
constexpr double coefficient_bound = double(1e-10f);
}

// Each row of gamma is a quadratic in T: a row {1, 0.1, 0.01} at T = 10 gives 1 + 1 + 1 = 3.
void psp_coefficients(double T, const qor::paintFeatures& paint, double& A, double& B, double& C) {
    const auto& g = paint.gamma;
    A = g[0][0] + g[0][1] * T + g[0][2] * T * T;
    B = g[1][0] + g[1][1] * T + g[1][2] * T * T;
    C = g[2][0] + g[2][1] * T + g[2][2] * T * T;
}

// Solves A + B*x + C*x*x = p for x at temperature T. Failures return 1, which leaves the ratio
// unscaled.
double psp_ratio_factor(double T, const qor::paintFeatures& paint, double p) {
    // Written as a negation so that a NaN temperature also ends here.
    if (!(T > -1e10))
        return 1.0;
    double A, B, C;
    psp_coefficients(T, paint, A, B, C);
    const bool has_b = std::fabs(B) > coefficient_bound;
    const bool has_c = std::fabs(C) > coefficient_bound;
    if (!has_b && !has_c) {
        qor::message("Calibration coefficients for PSP acquisition are incorrect. Pressure field "
                     "will be wrong",
                     false);
        return 1.0;
    }
    // A linear paint has its own root.
    if (!has_c)
        return (p - A) / B;
    const double D = B * B - 4.0 * C * (A - p);
    if (D < 0) {
        qor::message("Error in Paint Calibration Coefficients", false);
        return 1.0;
    }
    // The plus root, in the form that does not cancel digits.
    const double s = std::sqrt(D);
    // With B = 0 and p = A the root s is 0 too, and the other form would be 0/0, so zero belongs
    // to this branch. For A = 0, B = 1, C = 2, p = 3, D is 25 and the other form gives 6 / 6 = 1.
    if (B <= 0)
        return (s - B) / (2.0 * C);
    return 2.0 * (p - A) / (B + s);
}

std::string convert_field_name(int field_idx) {
    static const char* const names[] = {"Cp", "P_Pstat", "Pressure", "Irefe_Isens"};
    return field_idx >= 0 && field_idx < 4 ? names[field_idx] : "";
}

bool convert_ratio_to_pressure(qor::image& img, const qor::convert_options& options,
                               const qor::paintFeatures& paint, const qor::flowFeatures& flow) {
    const std::string name = convert_field_name(options.field_idx);
    if (name != "Irefe_Isens") {
        qor::flowFeatures adj = flow;
        adj.adjust_units(paint.default_pressure_unit, paint.default_temperature_unit);
        // With this factor a ratio of 1 at the wind-off temperature yields exactly the wind-off
        // pressure.
        const double f = psp_ratio_factor(adj.wind_off_t, paint, adj.wind_off_p);
        double A, B, C;
        psp_coefficients(adj.wind_on_t, paint, A, B, C);
        get_log().set_level(4).write("adj_flow.wind_on_t=").write(adj.wind_on_t);
        get_log().set_level(4).write("fa=").write(f);
        get_log().set_level(4).write("a=").write(A).write(" b=").write(B).write(" c=").write(C);

        const int kind = name == "Cp" ? 0 : name == "P_Pstat" ? 1 : name == "Pressure" ? 2 : 3;
        // Pressures leave in the project's unit; the model works in the paint's.
        // Pa per unit, found once (an unknown unit is reported once, not per pixel),
        // applied as the conversion does: value * from / to.
        const double from_pa = kind == 2 ? convert_pressure(1.0, paint.default_pressure_unit, "Pa") : 1.0;
        const double to_pa = kind == 2 ? convert_pressure(1.0, flow.p_unit, "Pa") : 1.0;
        qor::arrayStore<float, 2>& data = img.data();
        qor::arrayStore<bool, 2>& bkgr = img.bkgr();
        // Checked before the loop, so a mismatch raises with no pixel changed.
        if (bkgr.size[0] != data.size[0] || bkgr.size[1] != data.size[1])
            qor::raise<qor::DimError>(__FILE__, __LINE__);
        const int nx = data.size[0], ny = data.size[1];
        for (int y = 0; y < ny; ++y) {
            float* v = data.row(y);
            bool* b = bkgr.row(y);
            for (int x = 0; x < nx; ++x) {
                if (b[x])
                    continue;
                const double xr = f * double(v[x]);
                const double p = C * xr * xr + (B * xr + A);
                double value = v[x];
                switch (kind) {
                case 0: value = (p - adj.static_p) / adj.dynamic_p; break;
                case 1: value = p / adj.static_p; break;
                case 2: value = p * from_pa / to_pa; break;
                default: break;
                }
                v[x] = float(value);
                // A zero static or dynamic pressure, for instance, makes the pixel background
                // instead of leaving an infinity in the data.
                if (!std::isfinite(v[x]))
                    b[x] = true;
            }
        }
    }
    // The limits are compared with converted values, so they are in the units of the output field;
    // they also apply to Irefe_Isens, which skips the conversion.
    if (options.threshold) {
        img.mask_below(float(options.min_f));
        img.clamp_max(float(options.max_f));
    }
    img.data().name = name;
    return true;
}
