// Templates, fields and handlers of the adaptive filter dialogs.
#include "tarnis/dialogs/adaptive_filter_dialogs.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// Parameter dialogs of the adaptive filters, each made of a template that lays out the controls
// and a fields() list that ties members to those controls. The constructors hand the template and
// a settings section to operation_dialog, which does the work they share. Control ids are the only
// link between a template, its fields and its handlers, so an id must change in all of them
// together. CCPI and COver also react to clicks: they read the controls into the members first and
// then enable or disable the dependent controls from those members. The box ids starting at 9001
// are reused from one template to the next, since each template is a dialog of its own.
constexpr int first_box = 9001;
constexpr int second_box = 9002;
constexpr int third_box = 9003;
constexpr int fourth_box = 9004;

// Built on the first call and kept until the process ends, so the reference passed to the base
// constructor stays valid for any number of dialogs. The other template functions here work the
// same way.
const ui::dialog_template &cpi_template() {
    static const ui::dialog_template t = operation_template(
        345, "SubDivided Filter (Iterative Based)",
        {ui::edit(1639, "Filter Diameter (3-99)"), ui::edit(1641, "Iterations Number (1-99)"),
         ui::group_box(first_box, "Cancel Iterations"),
         ui::check_box(1644, "Cancel Iterations", first_box),
         ui::edit(1645, "Stopping Criterium (~0.001)", first_box)});
    return t;
}

// The radio ids have gaps (1920, 1922, 1924, 1926), so fields() has to list them one by one
// instead of using id_run().
const ui::dialog_template &diffis_template() {
    static const ui::dialog_template t = operation_template(
        370, "Probabilistic NonLinear Diffusion Filter",
        {ui::edit(1912, "Filter Diameter (3-99)"), ui::edit(1914, "Iterations Number (1-99)"),
         ui::edit(1916, "ScaleSpace Parameter (Rec. 1.0-10.0)"),
         ui::group_box(first_box, "Diffusion Density Function"),
         ui::radio(1919, "Gauss", first_box), ui::radio(1920, "Lorentz", first_box),
         ui::radio(1922, "Probabilistic NonLinear Diffusion", first_box),
         ui::radio(1924, "Invert Gradient", first_box),
         ui::radio(1926, "Reversive Gradient", first_box)});
    return t;
}

const ui::dialog_template &gradsm_template() {
    static const ui::dialog_template t = operation_template(
        371, "Gradient Adaptive Smoothing Filter",
        {ui::edit(1921, "Filter Diameter (3-99)"), ui::edit(1925, "Iterations Number (1-99)"),
         ui::group_box(first_box, "Gradient Type"),
         ui::radio(1929, "Prewitt with Variable Kernel", first_box),
         ui::radio(1930, "Sobel Fixed Kernel Operator", first_box),
         ui::edit(1931, "Gradient Power (Rec. 0.1-5.0)"),
         ui::edit(1933, "Morphological Correction (0-33)"),
         ui::edit(1935, "Fade Result (0.0-1.0)")});
    return t;
}

// The 0 fills the group argument so that the digits flag can follow it; these edits stand in no
// group box.
const ui::dialog_template &llmms_template() {
    static const ui::dialog_template t =
        operation_template(367, "Local Linear Minimum Mean Squared Filter",
                           {ui::edit(1877, "Filter Diameter (3-99)", 0, digits),
                            ui::edit(1881, "Iterations Number (10-99)", 0, digits),
                            ui::edit(1885, "Initial Sigma Guess (Rec. 5-30)", 0, digits)});
    return t;
}

// Assembled step by step in a lambda because add_radios() appends to an existing vector. The
// lambda runs once, when the static is initialised.
const ui::dialog_template &over_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::edit(1977, "Filter Diameter (3-99)"),
            ui::group_box(first_box, "Alpha-Trimmed Gauss PreFiltering"),
            ui::check_box(1982, "Use PreFiltering", first_box),
            ui::edit(1980, "Filter Diameter (3-99)", first_box),
            ui::edit(1983, "Alpha ( 0:Median - 1:Gauss )", first_box),
            ui::group_box(second_box, "Enhancement"),
            ui::check_box(2003, "Enhance", second_box),
            ui::radio(1986, "Low", second_box),
            ui::radio(1987, "Normal", second_box, style::beside),
            ui::radio(1989, "High", second_box, style::beside),
            ui::radio(1991, "Hard", second_box, style::beside),
            ui::group_box(third_box, "Filter Type")};
        // Three labels from 1993 take the ids 1993 to 1995, the run that fields() names for kind.
        // Adding a label means widening that run too.
        add_radios(c, 1993, {"Flat", "Gauss", "Median"}, third_box);
        c.push_back(ui::edit(1996, "Threshold", third_box));
        c.push_back(ui::group_box(fourth_box, "Border Shrinking Scheme"));
        add_radios(c, 1999, {"No Shrinking", "By Contrast", "By Directions", "By Symmetry"},
                   fourth_box);
        // The vector is given away here, so nothing may be added to it after this line.
        return operation_template(375, "Border Management Blur", std::move(c));
    }();
    return t;
}

const ui::dialog_template &r_sigma_filter_template() {
    static const ui::dialog_template t = operation_template(
        341, "R-Sigma Filter",
        {ui::edit(1618, "Filter Diameter (3-99)"), ui::edit(1620, "R-Sigma Coefficient"),
         ui::edit(1622, "Iterations Number (1-99)")});
    return t;
}

const ui::dialog_template &soft_focus_template() {
    static const ui::dialog_template t = operation_template(
        364, "Soft Focus (Adaptive) Filter",
        {ui::edit(1856, "Filter Diameter (3-999)"), ui::edit(1859, "Softness Degree (0.0-1.0)")});
    return t;
}

} // namespace

// The click handler ignores the result of the read on purpose, so a bad number in an edit does not
// keep the stopping criterion from following the check box.
CCPI::CCPI(ui::window *parent) : operation_dialog(cpi_template(), "CPI", parent) {
    on(ui::event::clicked, 1644, [this] {
        update_data(true); // a refusal has shown its message; the check box still counts
        enable_controls();
    });
}

// The last two arguments of an edit are its accepted limits: 99 iterations pass, 100 are refused.
// The lower limit 1e-10 keeps zero and negative values out of m_ratio. The check box heads the
// list, ahead of the edits that can be refused.
std::vector<tarnis::field> CCPI::fields() {
    return {check("m_flag", m_flag, 1644), edit("m_iter", m_iter, 1641, 1, 99),
            edit("m_ratio", m_ratio, 1645, 1e-10, 1e10), edit("m_rl", m_rl, 1639, 3, 99)};
}

// Works from the member, not from the control, so the check box must have been read before the
// call.
void CCPI::enable_controls() {
    enable_item(1645, m_flag != 0);
}

CDiffIs::CDiffIs(ui::window *parent) : operation_dialog(diffis_template(), "DiffIs", parent) {}

// Without a base argument the radio codes count from 1 in list order, so 1919 stores 1 and 1922
// stores 3. Reordering the ids would change the meaning of stored values.
std::vector<tarnis::field> CDiffIs::fields() {
    return {edit("m_nl", m_nl, 1912, 3, 99), edit("m_iter", m_iter, 1914, 1, 99),
            edit("m_scsp", m_scsp, 1916, 0.001, 1000),
            radio("kind", kind, {1919, 1920, 1922, 1924, 1926})};
}

CGradSm::CGradSm(ui::window *parent) : operation_dialog(gradsm_template(), "GradSm", parent) {}

// The order differs from the template, which does no harm, as the ids do the matching. For ips,
// 1929 stores 1 and 1930 stores 2.
std::vector<tarnis::field> CGradSm::fields() {
    return {edit("m_nl", m_nl, 1921, 3, 99),          edit("m_iter", m_iter, 1925, 1, 99),
            edit("m_power", m_power, 1931, 0.01, 10), edit("m_im", m_im, 1933, 0, 33),
            edit("m_fade", m_fade, 1935, 0, 1),       radio("ips", ips, {1929, 1930})};
}

CLLMMS::CLLMMS(ui::window *parent) : operation_dialog(llmms_template(), "LLMMS", parent) {}

// The iteration count starts at 10 here, not at 1 as in the neighbouring filters. The limit 1e30
// leaves m_r practically open above, while negative values are refused.
std::vector<tarnis::field> CLLMMS::fields() {
    return {edit("m_nl", m_nl, 1877, 3, 99), edit("m_iter", m_iter, 1881, 10, 99),
            edit("m_r", m_r, 1885, 0, 1e30)};
}

// Both check boxes share one handler, which sets the state of both dependent groups whichever box
// was clicked.
COver::COver(ui::window *parent) : operation_dialog(over_template(), "Over", parent) {
    for (int id : {1982, 2003})
        on(ui::event::clicked, id, [this] { update_controls(); });
}

// The three radio groups do not count alike. emode has no base argument and starts at 1, so "Low"
// is 1 and "Hard" is 4; kind and ish pass 0, so "Flat" is 0, "Median" is 2 and "By Symmetry" is 3.
// Code that tests these members depends on the difference.
std::vector<tarnis::field> COver::fields() {
    return {edit("m_nl", m_nl, 1977, 3, 99),
            check("m_pref", m_pref, 1982),
            edit("m_npf", m_npf, 1980, 3, 99),
            edit("m_alpha", m_alpha, 1983, 0, 1),
            check("m_enhan", m_enhan, 2003),
            radio("emode", emode, {1986, 1987, 1989, 1991}),
            radio("kind", kind, id_run(1993, 1995), 0),
            edit("m_over", m_over, 1996, -1e10, 1e10),
            radio("ish", ish, id_run(1999, 2002), 0)};
}

// The read has to come before the loops, which test m_pref and m_enhan. The first box governs the
// prefilter's diameter and alpha, the second the four strength buttons; the filter type, threshold
// and shrinking controls are left as they are.
void COver::update_controls() {
    check_radio_groups();
    update_data(true);
    for (int id : {1980, 1983})
        enable_item(id, m_pref != 0);
    for (int id : {1986, 1987, 1989, 1991})
        enable_item(id, m_enhan != 0);
}

CR_sigma_filter::CR_sigma_filter(ui::window *parent)
    : operation_dialog(r_sigma_filter_template(), "R_sigma_filter", parent) {}

// The coefficient's lower limit of 0.01 rules out zero as well as negative values.
std::vector<tarnis::field> CR_sigma_filter::fields() {
    return {edit("m_iter", m_iter, 1622, 1, 99), edit("m_lx", m_lx, 1618, 3, 99),
            edit("m_Rs", m_Rs, 1620, 0.01, 100)};
}

CSoftFocus::CSoftFocus(ui::window *parent)
    : operation_dialog(soft_focus_template(), "SoftFocus", parent) {}

// The diameter may reach 999 here, where the other filters of this group stop at 99.
std::vector<tarnis::field> CSoftFocus::fields() {
    return {edit("m_diameter", m_diameter, 1856, 3, 999), edit("m_fade", m_fade, 1859, 0, 1)};
}

// Reverses the order of fields(): the softness degree is exchanged before the diameter, so with
// both edits out of range it is the one refused first.
std::vector<int> CSoftFocus::exchange_order() {
    return {1859, 1856};
}
