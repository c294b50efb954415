/*
 * Corrects a pressure field so that it agrees with values measured at markers. The field is
 * sampled at each marker, a polynomial of order 0 to 2 is fitted to the difference between
 * measured and sampled values, and that polynomial is then added to the field's nodes to give the
 * new field. The results object carries the samples, coefficients and per-marker errors between
 * these steps and on to the report. The target field is looked up or created only after the fit
 * has succeeded, so a failed run adds no field.
 */
#include "tools/pressure_port.h"

#include "api/field_selection.h"
#include "daxo/messages.h"
#include "tools/c_format.h"
#include "tools/field_access.h"
#include "tools/marker_projection.h"
#include "ui/progress.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tools {

namespace {

// Written into fresh storage as the mark of a node without a value. The correction loop recognises
// it by the looser test x < -9.9e9.
constexpr double absent = -1e10;

void show(bool verbose, const char *text) {
    if (verbose)
        qor::message(text);
}

// The bar over the marker loop; in a run without windows its lines go to stderr.
class marker_bar {
  public:
    explicit marker_bar(int count) {
        bar_.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_THICKFRAME | ui::PBS_SMOOTH,
                    ui::rect{200, 270, 700, 290}, nullptr, 1);
        // With no markers the upper end is 1, so that the range does not collapse to 0..0.
        bar_.set_range(0, count > 0 ? count : 1);
    }
    void move(int done) { bar_.set_pos(done); }

  private:
    ui::progress_ctrl bar_;
};

// A name of the system's own fields, or of a field that holds no doubles, is
// never written over.
bool name_refused(const master_t &master, const std::string &name) {
    // A name that no field bears gives null here and is accepted unless it is internal. An
    // existing field of doubles is accepted too, and target_field then reuses it.
    const qor::FieldBase<V> *f = master.find_field(name);
    return qor::is_internal_name(name) || (f && f->element() != qor::field_element::scalar);
}

// The new function: the field of that name, or a new one of doubles.
scalar_field *target_field(master_t &master, const std::string &name) {
    if (scalar_field *f = find_scalar(master, name))
        return f;
    scalar_field *f = master.add_double_field();
    f->set_name(name);
    // Makes room for the blocks only; the node values of a block are allocated in the correction
    // loop when that block is first written.
    f->resize(master.blocks_number());
    return f;
}

const char *const reserved_name_message =
    "The new field name belongs to a system field or to a field that holds no numbers";

} // namespace

// Least squares for d = p - x as a0 + a1*x + a2*x^2. Eliminating a0 from the normal equations
// leaves a1*E + a2*D = Sd*Sx - n*Sdx and a1*D + a2*G = Sx2*Sd - n*Sdx2, solved for a2 first. For x
// = 0, 1, 2 and p = 1, 2, 5 the differences are 1, 1, 3, so D = -12, E = -6, G = -26, Q = -12,
// which gives a2 = 1, a1 = -1, a0 = 1.
bool fit_quadratic(const std::vector<double> &p, const std::vector<double> &x, double &a0,
                   double &a1, double &a2) {
    const double n = double(x.size());
    double Sx = 0, Sx2 = 0, Sx3 = 0, Sx4 = 0, Sd = 0, Sdx = 0, Sdx2 = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        const double v = x[k], d = p[k] - v, v2 = v * v;
        Sx += v, Sx2 += v2, Sx3 += v2 * v, Sx4 += v2 * v2;
        Sd += d, Sdx += d * v, Sdx2 += d * v2;
    }
    const double D = Sx2 * Sx - n * Sx3, E = Sx * Sx - n * Sx2, G = Sx2 * Sx2 - n * Sx4;
    const double Q = D * D - G * E;
    // Q is the determinant of the reduced system and vanishes in exact arithmetic when there are
    // fewer than three distinct x. The outputs are then left unwritten.
    if (Q == 0)
        return false;
    a2 = ((Sd * Sx - n * Sdx) * D - (Sx2 * Sd - n * Sdx2) * E) / Q;
    a1 = ((Sd * Sx - n * Sdx) - D * a2) / E;
    a0 = (Sd - a1 * Sx - a2 * Sx2) / n;
    return true;
}

// Fits the active markers with the requested order and steps down from 2 to 1 to 0 while the data
// cannot carry it; r.order ends as the order really used. The four per-marker vectors must already
// be as long as r.markers, since they are indexed here without resizing.
bool fit_port_deviation(pport_results &r, bool verbose) {
    if (r.markers.empty()) {
        show(verbose, "Projection of the markers to the mash is absent");
        return false;
    }
    std::vector<double> x, p;
    for (size_t i = 0; i < r.markers.size(); ++i)
        if (r.markers[i].active) {
            x.push_back(double(r.ppsp[i]));
            p.push_back(r.markers[i].f);
        }
    const double n = double(x.size());
    double a0 = 0, a1 = 0, a2 = 0;
    for (;;) {
        if (r.order == 0) {
            // A run without active markers ends here whatever the order asked for, because the
            // higher orders need at least two or three points. It also keeps the division by n
            // from meeting zero.
            if (x.empty()) {
                show(verbose, "All active markers lie out of field. Try to change mash normal or "
                              "direction of the markers projection in 'Active axes for the "
                              "markers' dialog");
                return false;
            }
            double sd = 0;
            for (size_t k = 0; k < x.size(); ++k)
                sd += p[k] - x[k];
            a0 = sd / n, a1 = a2 = 0;
            break;
        }
        if (r.order == 1) {
            double sx = 0, sx2 = 0, sd = 0, sdx = 0;
            for (size_t k = 0; k < x.size(); ++k) {
                const double d = p[k] - x[k];
                sx += x[k], sx2 += x[k] * x[k], sd += d, sdx += d * x[k];
            }
            // Zero when all sampled values are equal: a slope cannot be found from one x, and the
            // loop goes round again with order 0.
            const double den = sx * sx - n * sx2;
            if (x.size() >= 2 && den != 0) {
                a1 = (sd * sx - n * sdx) / den;
                a0 = (sd - a1 * sx) / n;
                a2 = 0;
                break;
            }
            r.order = 0;
            continue;
        }
        if (x.size() >= 3 && fit_quadratic(p, x, a0, a1, a2)) {
            r.order = 2;
            break;
        }
        r.order = 1;
    }
    // The stored coefficients are rounded to float, and the field correction uses these. The
    // per-marker values below are worked out from the unrounded doubles.
    r.a0 = float(a0), r.a1 = float(a1), r.a2 = float(a2);
    r.d0 = 0;
    r.max_abs = 0;
    r.max_id = 0;
    r.max_x = r.max_y = r.max_z = r.max_ppsp_corr = 0;
    for (size_t i = 0; i < r.markers.size(); ++i) {
        const marker &m = r.markers[i];
        if (m.active) {
            const double s = r.ppsp[i];
            r.delta[i] = float(m.f - s);
            r.ppsp_corr[i] = float(s + a0 + a1 * s + a2 * s * s);
            // The sign is opposite to delta: corrected minus measured here, measured minus sampled
            // above. The report squares both and the maximum takes the absolute value, so neither
            // depends on it.
            r.delta_corr[i] = float(r.ppsp_corr[i] - m.f);
        } else {
            r.delta[i] = r.ppsp_corr[i] = r.delta_corr[i] = 0;
        }
        // Strictly greater, so the first of equal maxima is kept. Inactive markers hold 0 and
        // cannot win, and if all errors are 0 the id and position stay 0.
        if (std::fabs(r.delta_corr[i]) > r.max_abs) {
            r.max_abs = std::fabs(r.delta_corr[i]);
            r.max_id = m.id;
            r.max_x = float(m.x), r.max_y = float(m.y), r.max_z = float(m.z);
            r.max_ppsp_corr = r.ppsp_corr[i];
        }
    }
    return true;
}

// Returns false at the first obstacle. The checks before r.clear() leave r as it was, while a
// later failure leaves it partly filled. If new_name is the source function itself, the correction
// works in place, because each node is read before it is written.
bool pressure_port_correction(master_t &master, const std::string &function_name,
                              const qor::markersArray &markers, int order, double deflection,
                              bool normalVisible, const std::string &new_name, pport_results &r,
                              bool verbose) {
    if (!markers.f_present) {
        show(verbose, "Function is absent in the markers file");
        return false;
    }
    if (!markers.x_present && !markers.y_present && !markers.z_present) {
        show(verbose, "Two or three markers koordinates are absent in the markers file");
        return false;
    }
    if (name_refused(master, new_name)) {
        show(verbose, reserved_name_message);
        return false;
    }
    r.clear();
    r.copy_markers(markers);
    const size_t count = r.markers.size();
    r.ppsp.assign(count, 0);
    r.ppsp_corr.assign(count, 0);
    r.delta.assign(count, 0);
    r.delta_corr.assign(count, 0);
    r.order = order;
    {
        // One box for the markers failing the deflection test, the rest counted.
        qor::message_flood_guard guard;
        marker_bar bar{int(count)};
        // Built once and shared by the whole marker loop. It stays null if the function, the
        // normals or the markers are lacking, and that null is what the loop passes on.
        std::unique_ptr<surface_index> index;
        scalar_field *f = find_scalar(master, function_name);
        vector_field *normals = find_vector(master, "$_N");
        if (f && normals && count > 0)
            index = std::make_unique<surface_index>(master, *f, *normals);
        for (size_t i = 0; i < count; ++i) {
            double value = 0;
            // The marker handed over is the copy in r, because a marker that cannot be used is
            // made inactive there; the caller's list is const and stays unchanged.
            if (!FieldOnMarker(master, function_name, r.markers[i], markers.x_present,
                               markers.y_present, markers.z_present, deflection, normalVisible,
                               value, verbose, index.get()))
                return false;
            r.ppsp[i] = float(value);
            bar.move(int(i) + 1);
        }
    }
    if (!fit_port_deviation(r, verbose))
        return false;

    scalar_field *source = find_scalar(master, function_name);
    if (!source) {
        show(verbose, "Specified field is absent");
        return false;
    }
    scalar_field *target = target_field(master, new_name);
    const double a0 = r.a0, a1 = r.a1, a2 = r.a2;
    const node_selection sel(master);
    for (int b = 0; b < master.blocks_number(); ++b) {
        // A hidden block is skipped before anything is allocated, so the target keeps what it had
        // there, or nothing.
        if (!qor::block_is_visible(b, master))
            continue;
        const double *from = block_values(source, master, b);
        if (!from)
            continue;
        const int n = master.nodes_number(b);
        // Only a block without values is filled with the mark. In a block that already has values
        // the unselected nodes keep them.
        if (!block_values(target, master, b)) {
            // Nodes outside the selection read as no value.
            master.ensure_block(b);
            target->set_block(b, n);
            std::fill(target->blocks[b].data, target->blocks[b].data + n, absent);
        }
        double *to = target->blocks[b].data;
        for (int j = 0; j < n; ++j) {
            if (!sel.selected(b, j))
                continue;
            const double x = from[j];
            // A missing value is copied as it is. Put through the polynomial with a2 = 1, -1e10
            // would become about 1e20 and look like a real number.
            to[j] = x < -9.9e9 ? x : x + a0 + a1 * x + a2 * x * x;
        }
    }
    return true;
}

// Makes the report as text lines, used alike for the list box and the saved file. The results must
// come from a successful fit, which guarantees at least one marker and so a nonzero divisor below.
std::vector<std::string> report_lines(const pport_results &r) {
    std::vector<std::string> lines;
    const std::string dashes(144, '-');
    lines.push_back(" ");
    lines.push_back("  ID  Active   X         Y         Z         Ptaps           Ppsp            "
                    "Delta          Ppsp,corr       Delta,corr");
    lines.push_back(dashes);
    float initial = 0, final_sum = 0;
    for (size_t i = 0; i < r.markers.size(); ++i) {
        const marker &m = r.markers[i];
        lines.push_back(c_format("%3d   %5d    %6.2f  %6.2f  %6.2f    %14.8g  %14.8g  %14.8g  "
                                 "%14.8g  %14.8g",
                                 m.id, m.active ? 1 : 0, m.x, m.y, m.z, m.f, double(r.ppsp[i]),
                                 double(r.delta[i]), double(r.ppsp_corr[i]),
                                 double(r.delta_corr[i])));
        initial += r.delta[i] * r.delta[i];
        final_sum += r.delta_corr[i] * r.delta_corr[i];
    }
    lines.push_back(dashes);
    // Counts every marker, the inactive ones included; those add 0 to the sums but still enlarge
    // the divisor. A single delta of 0.25 among two markers gives sqrt(0.0625 / 2) = 0.176777.
    const float n = float(r.markers.size());
    lines.push_back(c_format("Initial Dispersion = %g, Final Dispersion = %g",
                             double(std::sqrt(initial / n)), double(std::sqrt(final_sum / n))));
    lines.push_back(" ");
    static const char *const models[] = {
        "Approximation   Ppsp,corr = Ppsp + A0",
        "Approximation   Ppsp,corr = Ppsp + A0 + Ppsp * A1",
        "Approximation   Ppsp,corr = Ppsp + A0 + Ppsp * A1 + Ppsp * Ppsp * A2"};
    // Keeps the index inside the three texts. A fit leaves order within 0 to 2, and other values
    // take the quadratic wording.
    const int k = r.order < 0 || r.order > 2 ? 2 : r.order;
    lines.push_back(models[k]);
    lines.push_back(" ");
    if (k == 0)
        lines.push_back(c_format("Where  A0 = %f,  D0 = %f", double(r.a0), double(r.d0)));
    else if (k == 1)
        lines.push_back(c_format("Where  A0 = %f,  A1 = %f", double(r.a0), double(r.a1)));
    else
        lines.push_back(c_format("Where  A0 = %f,  A1 = %f,  A2 = %f", double(r.a0), double(r.a1),
                                 double(r.a2)));
    lines.push_back(" ");
    lines.push_back(c_format("Maximum Absolute Deflection = %g, at N = %d with Ppsp,corr = %g, at "
                             "X = %g  &  Y = %g  &  Z = %g",
                             double(r.max_abs), r.max_id, double(r.max_ppsp_corr), double(r.max_x),
                             double(r.max_y), double(r.max_z)));
    lines.push_back(" ");
    return lines;
}

} // namespace tools
