/*
 * Runs the loads dialog: one table of edits drives both the layout and the transfer of values, and
 * one pair of tables places the results. Since the dialog itself is an airdyn_par, the edits write
 * straight into the object that is handed to the integration. Control goes from taking the values,
 * through the body-surface pass and then the closed-loop pass, to the result labels or the text
 * file. The remembered values are copied in on opening and overwritten by each calculation,
 * including the one that opening starts.
 */
#include "tools/airdyn_dlg.h"

#include "api/number_text.h"
#include "api/replacement_file.h"
#include "daxo/messages.h"
#include "tools/c_format.h"
#include "tools/field_access.h"
#include "ui/common_dialogs.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

#include <cerrno>
#include <cstring>

namespace tools {

// Built on the first call from the defaults of airdyn_par, so the first opening shows a hinge axis
// from (0, 0, 0) to (0, 0, 1) and reference lengths of 1.
airdyn_par &remembered_loads() {
    static airdyn_par values;
    return values;
}

namespace {

constexpr int IDC_ATTRIBUTES = 4100, IDC_HINGE_DATA = 4101, IDC_CLOSED_GROUP = 4102,
              IDC_BODY_GROUP = 4103, IDC_HINGE_GROUP = 4104, IDC_NOTE = 4105;

// An edit of the dialog: its member and its inclusive range (lo > hi: none).
struct value_field {
    int id;
    const char *label;
    // A pointer to member lets one row serve whichever dialog is open, as this->*member.
    double airdyn_par::*member;
    double lo, hi;
    int group;
};

// 1 > 0 fails the lo <= hi test made before a range check, so these rows accept whatever number is
// typed.
constexpr double no_lo = 1, no_hi = 0;

// The row order is also the order of the edits in the template and the order in which values are
// taken. A new parameter needs a row here and, to reach the file, its own text in ady_text.
const value_field fields[] = {
    {4012, "Infinity &Pressure", &airdyn_par::p_inf, 1e-10, 1e10, IDC_ATTRIBUTES},
    {4037, "&Mach", &airdyn_par::mach, 1e-10, 1e10, IDC_ATTRIBUTES},
    {4038, "&Alpha", &airdyn_par::alpha, -10000, 10000, IDC_ATTRIBUTES},
    {4039, "&Beta", &airdyn_par::beta, -10000, 10000, IDC_ATTRIBUTES},
    {4036, "Specific &Length", &airdyn_par::spec_length, 1e-15, 1e10, IDC_ATTRIBUTES},
    {4013, "Specific &Square", &airdyn_par::spec_square, 1e-15, 1e10, IDC_ATTRIBUTES},
    {4015, "&X Focus", &airdyn_par::focus_x, no_lo, no_hi, IDC_ATTRIBUTES},
    {4016, "&Y Focus", &airdyn_par::focus_y, no_lo, no_hi, IDC_ATTRIBUTES},
    {4017, "&Z Focus", &airdyn_par::focus_z, no_lo, no_hi, IDC_ATTRIBUTES},
    {4014, "Average &Chord", &airdyn_par::chord, 1e-15, 1e10, IDC_ATTRIBUTES},
    {4040, "X b&egi&n", &airdyn_par::hinge_x1, no_lo, no_hi, IDC_HINGE_DATA},
    {4041, "Y beg&in", &airdyn_par::hinge_y1, no_lo, no_hi, IDC_HINGE_DATA},
    {4042, "Z be&gin", &airdyn_par::hinge_z1, no_lo, no_hi, IDC_HINGE_DATA},
    {4043, "X &end", &airdyn_par::hinge_x2, no_lo, no_hi, IDC_HINGE_DATA},
    {4044, "Y e&nd", &airdyn_par::hinge_y2, no_lo, no_hi, IDC_HINGE_DATA},
    {4045, "Z en&d", &airdyn_par::hinge_z2, no_lo, no_hi, IDC_HINGE_DATA},
    {4047, "Speci&fic Square", &airdyn_par::hinge_square, 1e-15, 1e10, IDC_HINGE_DATA},
    {4048, "Specific Leng&th", &airdyn_par::hinge_length, 1e-15, 1e10, IDC_HINGE_DATA},
};

// Results in three columns: Ca Cn Cm / Cx Cy Cz / Ma Mn Mm, top to bottom.
const char *const prefixes[9] = {
    "Ca = ", "Cn = ", "Cm = ", "Cx = ", "Cy = ", "Cz = ", "Ma = ", "Mn = ", "Mm = "};

// Must stay parallel to prefixes: index k picks the label text, the member and the control id
// first + k together.
double load_results::*const result_members[9] = {
    &load_results::Ca, &load_results::Cn, &load_results::Cm, &load_results::Cx, &load_results::Cy,
    &load_results::Cz, &load_results::Ma, &load_results::Mn, &load_results::Mm};

void add_results(std::vector<ui::control_template> &out, int first, int group) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // Controls are added row by row so that "beside" can continue a row, while ids run
            // down the columns. Row 1, column 2 gives k = 7, "Mn = ", which is id 4025 in the body
            // group and 4034 in the closed-loop group.
            const int k = column * 3 + row;
            auto label = ui::static_text(first + k, std::string(prefixes[k]) + "0", group,
                                         column > 0 ? ui::style::beside : 0);
            label.width = 120;
            out.push_back(label);
        }
}

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c;
        c.push_back(ui::group_box(IDC_ATTRIBUTES, "Attributes"));
        c.push_back(ui::group_box(IDC_HINGE_DATA, "Data for Hinge Moment calculation"));
        for (const value_field &f : fields)
            c.push_back(ui::edit(f.id, f.label, f.group));
        c.push_back(ui::group_box(IDC_CLOSED_GROUP, "Results for closed-loop body"));
        add_results(c, airdyn_dlg::IDC_CLOSED_FIRST, IDC_CLOSED_GROUP);
        c.push_back(ui::group_box(IDC_BODY_GROUP, "Results for body surface"));
        add_results(c, airdyn_dlg::IDC_BODY_FIRST, IDC_BODY_GROUP);
        c.push_back(ui::group_box(IDC_HINGE_GROUP, "Hinge Moment"));
        auto hinge = ui::static_text(airdyn_dlg::IDC_HINGE_MOMENT, "Undefined", IDC_HINGE_GROUP);
        hinge.width = 200;
        c.push_back(hinge);
        c.push_back(ui::static_text(IDC_NOTE, "Note: Integration of Cp is used for calculation "));
        c.push_back(ui::button(airdyn_dlg::IDC_CALCULATE, "Ca&lculate", 0,
                               ui::style::default_button | ui::style::in_button_row));
        c.push_back(ui::button(airdyn_dlg::IDC_WRITE, "&Write...", 0, ui::style::in_button_row));
        auto cancel = ui::cancel_button();
        cancel.text = "&Cancel";
        c.push_back(cancel);
        return ui::dialog_template{airdyn_dlg::IDD, "Distributed Loads", "MS Sans Serif", 8, c};
    }();
    return t;
}

// The title filled with '*' to 83 characters.
std::string heading(const std::string &title) {
    // "Hinge Moment " has 13 characters and gets 70 stars. The size test keeps the unsigned
    // subtraction from wrapping to a huge count for a title longer than 83.
    return title + std::string(title.size() < 83 ? 83 - title.size() : 0, '*');
}

void add_rows(std::string &s, const load_results &r) {
    s += c_format("Ca = %.6e\tCx = %.6e\tMa = %.6e\n", r.Ca, r.Cx, r.Ma);
    s += c_format("Cn = %.6e\tCy = %.6e\tMn = %.6e\n", r.Cn, r.Cy, r.Mn);
    s += c_format("Cm = %.6e\tCz = %.6e\tMm = %.6e\n\n\n", r.Cm, r.Cz, r.Mm);
}

} // namespace

// Both results have the same type, so the compiler will not notice swapped arguments: closed loop
// comes first, and only its Ms is read.
std::string ady_text(const airdyn_par &p, const load_results &closed, const load_results &body) {
    std::string s = heading("Ambient Flow/Geometry Features ") + "\n\n";
    s += c_format("Regime:\n\tMach\t\t  = %.6e\n\tAlpha\t\t  = %.6e\n\tBeta\t\t  = %.6e\n\tAmbient "
                  "Pressure = %.6e\n\n",
                  p.mach, p.alpha, p.beta, p.p_inf);
    s += c_format("Data for Airdynamic Coefficients and Momenta:\n\tSpecific Length\t= "
                  "%.6e\n\tSpecific Square\t= %.6e\n\tAverage Hord\t= %.6e\n\n",
                  p.spec_length, p.spec_square, p.chord);
    s += c_format("Focus:\n\tX = %.6e\tY = %.6e\tZ = %.6e\n\n", p.focus_x, p.focus_y, p.focus_z);
    s += c_format("Axis for Hinge Moment:\n\tX1 = %.6e\tY1 = %.6e\tZ1 = %.6e\n", p.hinge_x1,
                  p.hinge_y1, p.hinge_z1);
    s += c_format("\tX2 = %.6e\tY2 = %.6e\tZ2 = %.6e\n\n", p.hinge_x2, p.hinge_y2, p.hinge_z2);
    s +=
        c_format("Data for Hinge Moment:\n\tSpecific Length\t= %.6e\n\tSpecific Square\t= %.6e\n\n",
                 p.hinge_length, p.hinge_square);
    s += heading("Results for closed-loop body ") + "\n\n";
    add_rows(s, closed);
    s += heading("Results for body surface ") + "\n\n";
    add_rows(s, body);
    const std::string hinge = heading("Hinge Moment ");
    s += hinge + "\n\n";
    // The hinge moment starts at undefined_moment, so a value equal to it means that there is no
    // moment to print; a NaN also fails this comparison and prints as undefined.
    if (closed.Ms > undefined_moment)
        s += c_format("Ms = %.6g\n\n\n", closed.Ms);
    else
        s += "Undefined " + hinge + "\n\n\n";
    return s;
}

// Keeps a reference to the master, which must outlive the dialog.
airdyn_dlg::airdyn_dlg(master_t &master, ui::window *parent)
    : dialog(resource(), parent), master_(master) {
    on(ui::event::clicked, IDC_CALCULATE, [this] { on_calculate(); });
    on(ui::event::clicked, IDC_WRITE, [this] { on_write(); });
}

bool airdyn_dlg::integrate(bool closed, load_results &out) {
    if (integrate_loads(master_, *this, closed, out))
        return true;
    qor::message_error(pressure_name_message);
    return false;
}

void airdyn_dlg::do_data_exchange(ui::data_exchange &dx) {
    for (const value_field &f : fields) {
        dx.text(f.id, this->*f.member);
        if (f.lo <= f.hi)
            dx.min_max(this->*f.member, f.lo, f.hi);
    }
}

bool airdyn_dlg::on_init_dialog() {
    // Must come before the controls are read back: on_calculate below takes its values from the
    // edits, so these have to be filled from the remembered ones by then.
    static_cast<airdyn_par &>(*this) = remembered_loads();
    const bool focus = dialog::on_init_dialog();
    bool needs_no_pressure = false;
    // These four names come before "P" and "p" in the search for the pressure function, so when
    // one of them holds doubles the infinity pressure is not needed. With only "P" present the
    // edit stays enabled.
    for (const char *name : {"Cp", "Cp_cp", "P/Poo", "P/Pcp"})
        needs_no_pressure = needs_no_pressure || find_scalar(master_, name) != nullptr;
    enable_item(IDC_P_INF, !needs_no_pressure);
    on_calculate();
    return focus;
}

// Field by field, so that one value out of range neither stops the others
// from being taken nor the computation from running.
void airdyn_dlg::take_values() {
    bool told = false;
    for (const value_field &f : fields) {
        // A fresh exchange for each row, because a failure stays with the exchange object and
        // would otherwise count against the rows after it.
        ui::data_exchange dx(*this, true);
        dx.text(f.id, this->*f.member);
        // Ranges are checked only until the first failure, so a Mach of 0 is reported and an Alpha
        // of 20000 after it is taken without a second range message.
        if (!told && !dx.failed() && f.lo <= f.hi)
            dx.min_max(this->*f.member, f.lo, f.hi);
        told = told || dx.failed();
    }
}

bool airdyn_dlg::both_passes() {
    // The && skips the closed-loop pass when the first one finds no pressure function, so the
    // error box appears once per call.
    return integrate(false, body_surface) && integrate(true, closed_loop);
}

void airdyn_dlg::on_calculate() {
    take_values();
    const bool done = both_passes();
    // Stored even when the passes failed, so typed values survive to the next opening; the labels
    // then keep their previous text.
    remembered_loads() = *this;
    if (!done)
        return;
    for (int k = 0; k < 9; ++k) {
        set_item_text(IDC_BODY_FIRST + k,
                      prefixes[k] + to_string(body_surface.*result_members[k], 6));
        set_item_text(IDC_CLOSED_FIRST + k,
                      prefixes[k] + to_string(closed_loop.*result_members[k], 6));
    }
    set_item_text(IDC_HINGE_MOMENT, closed_loop.Ms > undefined_moment
                                        ? "Ms = " + to_string(closed_loop.Ms, 6)
                                        : std::string("Undefined"));
}

void airdyn_dlg::on_write() {
    on_calculate();
    ui::file_dialog ask(false, "ady", "Parameters", ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                        "Disributed Loads Parmeters (*.ady)|*.ady||", this);
    if (ask.do_modal() != ui::IDOK)
        return;
    const std::string path = ask.path_name();
    // The file is written from values and passes taken after the path is chosen, not from the
    // label texts, which are rounded. Without a pressure function the return below leaves an
    // existing file untouched.
    take_values();
    if (!both_passes())
        return;
    if (!replace_file_contents(path, ady_text(*this, closed_loop, body_surface))) {
        // Copied at once, since building the message can allocate and change errno.
        const int why = errno;
        qor::message("Cannot write " + path + "\n" + std::strerror(why));
    }
}

} // namespace tools
