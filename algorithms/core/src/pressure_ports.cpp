/*
 * Corrects an image of pressure values against readings taken at marked ports. The image is
 * averaged in a disc around each active marker, a polynomial of order 0, 1 or 2 is fitted from
 * those means to the readings, and the polynomial is then applied to the ports and, on request, to
 * the whole image. The port table carries the data between the steps, so its count must be set
 * before the fit and its order before the polynomial is used. The report functions only read the
 * finished table.
 */
#include "algorithms/core/pressure_ports.h"

#include "algorithms/core/quiet_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>

namespace {

// Mean over the disc around (px, py): pixels inside the image, within the
// radius and outside the background. False when no pixel counts.
bool disc_mean(const float_store &data, const bool_store &bkgr, float px, float py, int half,
               float r2, float &mean) {
    const int nx = data.size[0], ny = data.size[1];
    const int cx = int(px + 0.5), cy = int(py + 0.5);
    float sum = 0;
    int count = 0;
    for (int i = -half; i <= half; ++i) {
        const int x = cx + i;
        if (x < 0 || x >= nx)
            continue;
        for (int j = -half; j <= half; ++j) {
            const int y = cy + j;
            if (y < 0 || y >= ny || float(i * i + j * j) > r2 || bkgr(x, y))
                continue;
            sum += data(x, y);
            ++count;
        }
    }
    if (count == 0)
        return false;
    mean = sum / float(count);
    return true;
}

float det3(const float m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The least-squares fit of the table's ports; false after its message.
bool fit(pport_table &t, int order) {
    const int k = t.port_count;
    const float kf = float(k);
    // Reading minus image here, whereas delta_corr is image minus reading; dispersion squares
    // both, so the opposite signs do not matter there.
    for (int i = 0; i < k; ++i)
        t.delta[i] = t.p_tap[i] - t.p_psp[i];
    t.a0 = t.a1 = t.a2 = t.d0 = t.d1 = t.d2 = 0;
    // Order 0 is a plain shift by the mean difference: differences 1, 2 and 3 give a0 = 2.
    if (order == 0) {
        float sum = 0, squares = 0;
        for (int i = 0; i < k; ++i) {
            sum += t.delta[i];
            squares += t.delta[i] * t.delta[i];
        }
        t.a0 = sum / kf;
        t.d0 = std::sqrt(squares / float(k - 1));
        return true;
    }
    float sp = 0, st = 0, spp = 0, spt = 0, stt = 0, sp3 = 0, sp4 = 0, sppt = 0;
    for (int i = 0; i < k; ++i) {
        const float p = t.p_psp[i], tap = t.p_tap[i];
        sp += p;
        st += tap;
        spp += p * p;
        spt += p * tap;
        stt += tap * tap;
        sp3 += p * p * p;
        sp4 += p * p * p * p;
        sppt += p * p * tap;
    }
    if (order == 1) {
        // The negated determinant of the normal equations, 0 when all image values are equal.
        // Image values 1, 2, 3 with readings 3, 5, 7 give den = 36 - 42 = -6, a1 = (90 - 102) / -6
        // = 2 and a0 = (204 - 210) / -6 = 1.
        const float den = sp * sp - kf * spp;
        if (den == 0) {
            algo::report_always("Data Error. Precision failed (1)");
            return false;
        }
        t.a1 = (sp * st - kf * spt) / den;
        t.a0 = (spt * sp - spp * st) / den;
        // Exact sums never make den positive, but rounding can; the roots are then skipped and d0
        // and d1 stay 0.
        if (den < 0) {
            // The sum of squared residuals comes from the totals without a second pass, and
            // rounding can push it slightly below 0, hence fabs. The caller ensures at least 3
            // ports, so k - 2 is not 0.
            const float s2 = std::fabs(stt - t.a1 * spt - t.a0 * st) / float(k - 2);
            t.d1 = std::sqrt(s2) * std::sqrt(kf / -den);
            t.d0 = std::sqrt(s2) * std::sqrt(spp / -den);
        }
        return true;
    }
    if (order == 2) {
        // Normal equations for three coefficients, solved by Cramer's rule: each coefficient is
        // the determinant with its column replaced by rhs, over det. Fewer than three distinct
        // image values make the matrix singular.
        const float m[3][3] = {{kf, sp, spp}, {sp, spp, sp3}, {spp, sp3, sp4}};
        const float rhs[3] = {st, spt, sppt};
        const float det = det3(m);
        if (det == 0) {
            algo::report_always("Data Error. Precision failed (2)");
            return false;
        }
        float coefficient[3];
        for (int c = 0; c < 3; ++c) {
            float mc[3][3];
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col)
                    mc[r][col] = col == c ? rhs[r] : m[r][col];
            coefficient[c] = det3(mc) / det;
        }
        t.a0 = coefficient[0];
        t.a1 = coefficient[1];
        t.a2 = coefficient[2];
    }
    return true;
}

// Order 0 needs its own branch because fit leaves a1 at 0, and the general form would return a0
// for every input.
float polynomial(const pport_table &t, float v) {
    return t.order == 0 ? v + t.a0 : t.a0 + t.a1 * v + t.a2 * v * v;
}

// Root of the mean square in single precision; 0 for no ports.
float dispersion(const float *values, int n) {
    if (n <= 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum / float(n));
}

void add(std::vector<std::string> &lines, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void add(std::vector<std::string> &lines, const char *format, ...) {
    // vsnprintf cuts a longer line at 511 characters rather than overrunning the buffer.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    lines.emplace_back(buffer);
}

} // namespace

// Failure is reported through regime, which becomes -1, and the image is then unchanged, though
// the table may already be partly overwritten. Regime 1 rewrites the image; other values only fill
// the table.
void correct_by_pressure_ports(float_store &data, const bool_store &bkgr, const bool_store &,
                               const qor::markersArray &ports, pport_table &table, int &regime,
                               int order, float diameter) {
    table.diameter = diameter;
    // A diameter of 7 gives half = 3 and r2 = 12.25: offset (3, 1) counts at 10, (3, 2) does not
    // at 13.
    const int half = int(diameter + 0.5f) / 2;
    const float r2 = (diameter * 0.5f) * (diameter * 0.5f);
    table.order = order;
    int n = int(ports.markers.size());
    if (n > pport_capacity) {
        // Inactive markers count towards the limit too, as only the first n are looked at.
        algo::report_always("Markers Number is limited by 1000 !");
        n = pport_capacity;
    }
    const auto first = ports.markers.begin();
    if (n == 0 || std::count_if(first, first + n, [](const marker &m) { return m.active; }) < 3) {
        algo::report_always("Markers Number is less than 3 !");
        regime = -1;
        return;
    }
    table.regime = regime;
    // A background mask of another size than the values would be read out of bounds.
    const bool masks_fit = bkgr.size[0] == data.size[0] && bkgr.size[1] == data.size[1];
    // Counts accepted ports and packs them without gaps, so a port number in the table can differ
    // from the marker's position. With a mask of the wrong size the loop does not run and k stays
    // 0.
    int k = 0;
    for (int i = 0; i < n && masks_fit; ++i) {
        const marker &m = ports.markers[std::size_t(i)];
        if (!m.active)
            continue;
        const float px = float(m.x), py = float(m.y);
        float mean = 0;
        if (!disc_mean(data, bkgr, px, py, half, r2, mean))
            continue;
        table.x[k] = px;
        table.y[k] = py;
        table.p_tap[k] = float(m.f);
        table.p_psp[k] = mean;
        ++k;
    }
    if (k == 0) {
        algo::report_always("Data Error. No Image Points Found.");
        regime = -1;
        return;
    }
    if (k < 3) {
        algo::report_always("Active markers number is less than 3 !");
        regime = -1;
        return;
    }
    table.port_count = k;
    if (!fit(table, order)) {
        regime = -1;
        return;
    }
    // Largest by magnitude but stored with its sign; port numbers start at 1 as in the report. If
    // every deviation is 0, max_port and the position keep their former values.
    table.max_deflection = 0;
    for (int i = 0; i < k; ++i) {
        table.p_psp_corr[i] = polynomial(table, table.p_psp[i]);
        table.delta_corr[i] = table.p_psp_corr[i] - table.p_tap[i];
        if (std::fabs(table.delta_corr[i]) > std::fabs(table.max_deflection)) {
            table.max_port = i + 1;
            table.max_deflection = table.delta_corr[i];
            table.max_x = table.x[i];
            table.max_y = table.y[i];
            table.max_p_psp_corr = table.p_psp_corr[i];
        }
    }
    if (regime == 1)
        for (int y = 0; y < data.size[1]; ++y) {
            float *row = data.row(y);
            for (int x = 0; x < data.size[0]; ++x)
                row[x] = polynomial(table, row[x]);
        }
}

std::vector<std::string> pport_report_lines(const pport_table &t) {
    std::vector<std::string> out;
    const std::string rule(102, '-');
    // The arrays hold at most pport_capacity ports, whatever the count says.
    const int n = std::clamp(t.port_count, 0, pport_capacity);
    out.emplace_back(" ");
    out.emplace_back("  N     X      Y              Ptaps         Ppsp           Delta          "
                     "Ppsp,corr      Delta,corr");
    out.push_back(rule);
    for (int i = 0; i < n; ++i)
        add(out, "%3d  %6.2f  %6.2f  %14.8g  %14.8g  %14.8g  %14.8g  %14.8g", i + 1, double(t.x[i]),
            double(t.y[i]), double(t.p_tap[i]), double(t.p_psp[i]), double(t.delta[i]),
            double(t.p_psp_corr[i]), double(t.delta_corr[i]));
    out.push_back(rule);
    add(out, "Initial Dispersion=%g, Final Dispersion=%g", double(dispersion(t.delta, n)),
        double(dispersion(t.delta_corr, n)));
    out.emplace_back(" ");
    switch (t.order) {
    case 0:
        out.emplace_back("Approximation   Ppsp,corr = Ppsp + A0(+-D0)  ");
        out.emplace_back(" ");
        add(out, "Where A0=%f, D0=%f", double(t.a0), double(t.d0));
        break;
    case 1:
        out.emplace_back("Approximation   Ppsp,corr = A0(+-D0) + Ppsp * A1(+-D1) ");
        out.emplace_back(" ");
        add(out, "Where A0=%f, D0=%f, A1=%f, D1=%f", double(t.a0), double(t.d0), double(t.a1),
            double(t.d1));
        break;
    case 2:
        out.emplace_back(
            "Approximation   Ppsp,corr = A0(+-D0) + Ppsp * A1(+-D1) + Ppsp * Ppsp * A2(+-D2) ");
        out.emplace_back(" ");
        add(out, "Where A0=%f, D0=%f, A1=%f, D1=%f, A2=%f, D2=%f", double(t.a0), double(t.d0),
            double(t.a1), double(t.d1), double(t.a2), double(t.d2));
        break;
    default:
        break;
    }
    out.emplace_back(" ");
    add(out, "Maximum Deflection=%g, at N=%d with Ppsp,corr=%g, at X=%g & Y=%g",
        double(t.max_deflection), t.max_port, double(t.max_p_psp_corr), double(t.max_x),
        double(t.max_y));
    out.emplace_back(" ");
    return out;
}

void pressure_port_report(const std::string &file, pport_table table) {
    // An existing report is replaced; if the file cannot be opened, nothing is written and the
    // caller is not told.
    std::ofstream out(file, std::ios::trunc);
    if (!out)
        return;
    for (const std::string &line : pport_report_lines(table))
        out << line << '\n';
}
