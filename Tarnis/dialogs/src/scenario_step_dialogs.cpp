// The automatic convert's small step dialogs.
#include "tarnis/dialogs/scenario_step_dialogs.h"

#include "ui/dialog_template.h"

namespace {

constexpr unsigned digits = ui::style::number;

// The two Gaussian steps differ only in dialog id, caption and control ids. The template is
// returned by value, and each caller keeps its own in a static.
ui::dialog_template gauss_template(int id, const char *caption, int diameter_id, int iter_id) {
    return tarnis::operation_template(id, caption,
                                      {ui::edit(diameter_id, "Filter Diameter (1-999)", 0, digits),
                                       ui::edit(iter_id, "Iterations Number(1-999)", 0, digits)});
}

// The edit ids, 2161 and 2162, must match those that CGaussBS passes to its base class, which
// binds the members to them.
const ui::dialog_template &gauss_bs_template() {
    static const ui::dialog_template t =
        gauss_template(388, "Gaussian Filter (BConvert Source)", 2161, 2162);
    return t;
}

const ui::dialog_template &gauss_fbs_template() {
    static const ui::dialog_template t =
        gauss_template(389, "Gaussian Filter (BConvert Results)", 2163, 2164);
    return t;
}

const ui::dialog_template &thinning_template() {
    static const ui::dialog_template t = tarnis::operation_template(
        307, "Thinning",
        {ui::edit(1428, "INT Depth of Thinning in pixels of backgorund to the foreground", 0,
                  digits)});
    return t;
}

} // namespace

namespace tarnis {

// Keeps the two ids because fields(), shared by both Gaussian steps, has to bind the same two
// members to different controls in each dialog.
gauss_step_dialog::gauss_step_dialog(const ui::dialog_template &t, std::string section,
                                     int diameter_id, int iter_id, ui::window *parent)
    : operation_dialog(t, std::move(section), parent), diameter_id_(diameter_id),
      iter_id_(iter_id) {}

std::vector<field> gauss_step_dialog::fields() {
    return {edit("m_diameter", m_diameter, diameter_id_, 1, 999),
            edit("m_iter", m_iter, iter_id_, 1, 1000)};
}

} // namespace tarnis

CGaussBS::CGaussBS(ui::window *parent)
    : gauss_step_dialog(gauss_bs_template(), "GaussBS", 2161, 2162, parent) {}

// A separate section name and separate ids keep the filter for the results apart from the one for
// the source images.
CGaussFBS::CGaussFBS(ui::window *parent)
    : gauss_step_dialog(gauss_fbs_template(), "GaussFBS", 2163, 2164, parent) {}

CThinning::CThinning(ui::window *parent)
    : operation_dialog(thinning_template(), "Thinning", parent) {}

std::vector<tarnis::field> CThinning::fields() {
    // A depth of 0 is accepted, unlike the filters' diameter and iteration count, which start at
    // 1.
    return {tarnis::edit("m_depth", m_depth, 1428, 0, 1024)};
}
