// Templates and fields of the binary mask dialogs.
#include "tarnis/dialogs/binary_dialogs.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// Parameter dialogs for mending, spreading and filling binary masks. Each joins a template, built
// once on first use, with a fields() list that binds members to the template's control ids;
// operation_dialog does the rest, as no handlers are added here. An id changed in a template must
// be changed in the matching list too.
constexpr int connectivity_box = 9001;

const ui::dialog_template &mending_template() {
    static const ui::dialog_template t = operation_template(
        335, "Binary Mending (Linear Connectivity)",
        {ui::edit(1579, "Mending Length (3-99)"), ui::edit(1580, "Iterations Number (1-99)")});
    return t;
}

const ui::dialog_template &spreading_template() {
    static const ui::dialog_template t =
        operation_template(336, "Binary 4/8 Connectivity Spreading",
                           {ui::group_box(connectivity_box, "Connectivity"),
                            ui::radio(1583, "4 Pixel Connectivity", connectivity_box),
                            ui::radio(1584, "8 Pixel Connectivity", connectivity_box),
                            ui::edit(1586, "Spreading Radius (1-99)")});
    return t;
}

const ui::dialog_template &thickening_template() {
    static const ui::dialog_template t = operation_template(
        334, "Binary 4-Connectivity Filling", {ui::edit(1577, "Filling Radius (1-99)")});
    return t;
}

} // namespace

CMending::CMending(ui::window *parent) : operation_dialog(mending_template(), "Mending", parent) {}

// The list runs in the opposite order to the template, so the ids alone decide which edit feeds
// which member.
std::vector<tarnis::field> CMending::fields() {
    return {edit("m_Mending_maxiter", m_Mending_maxiter, 1580, 1, 99),
            edit("m_Mending_length", m_Mending_length, 1579, 3, 99)};
}

CSpreading::CSpreading(ui::window *parent)
    : operation_dialog(spreading_template(), "Spreading", parent) {}

// radio_codes() stores the number paired with the chosen button instead of its position, so
// m_Spreading_connect holds 4 or 8 and not 1 or 2.
std::vector<tarnis::field> CSpreading::fields() {
    return {edit("m_Spreading_radius", m_Spreading_radius, 1586, 1, 999),
            radio_codes("m_Spreading_connect", m_Spreading_connect, {{1583, 4}, {1584, 8}})};
}

CThickening::CThickening(ui::window *parent)
    : operation_dialog(thickening_template(), "Thickening", parent) {}

// A radius of 0 is refused, so the filling reaches at least one pixel.
std::vector<tarnis::field> CThickening::fields() {
    return {edit("m_Thickening_radius", m_Thickening_radius, 1577, 1, 99)};
}
