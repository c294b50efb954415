// Templates and fields of the disturbance, shape and noise dialogs.
#include "tarnis/dialogs/pattern_dialogs.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// The controls below name a box by its id to be placed in it. The same numbers serve several
// templates because each template describes a separate dialog.
constexpr int first_box = 9001;
constexpr int second_box = 9002;
constexpr int additive_head = 9101;
constexpr int multiplicative_head = 9102;
constexpr int freedom_head = 9103;

// The image's size, which the operation shows.
void add_dimensions(std::vector<ui::control_template> &c, int along_x, int along_y) {
    c.push_back(ui::group_box(first_box, "Image Dimensions"));
    c.push_back(ui::edit(along_x, "Along X", first_box, shown_only));
    c.push_back(ui::edit(along_y, "Along Y", first_box, shown_only | style::beside));
}

const ui::dialog_template &dist_circ_template() {
    // The control list takes several statements to build, so a lambda called on the spot fills it.
    // That runs once, on the first call; later calls return the same object.
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c;
        // These ids must be the ones CDistCirc::fields() gives to its display pair, 1813 for m_nx
        // and 1815 for m_ny.
        add_dimensions(c, 1813, 1815);
        c.push_back(ui::edit(1823, "Amplitude"));
        c.push_back(ui::edit(1817, "Center X"));
        c.push_back(ui::edit(1819, "Center Y"));
        c.push_back(ui::edit(1776, "Circular Frequency"));
        c.push_back(ui::edit(1821, "Initial Phase (Degrees)"));
        return operation_template(360, "UniModal Circular Disturbance", std::move(c));
    }();
    return t;
}

// Laid out like the circular disturbance but with ids of its own, which CDistPlane::fields()
// repeats. The circular form has a centre and one frequency; this one has a frequency for each
// axis and no centre.
const ui::dialog_template &dist_plane_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c;
        add_dimensions(c, 1764, 1766);
        c.push_back(ui::edit(1774, "Amplitude"));
        c.push_back(ui::edit(1768, "Freq. X"));
        c.push_back(ui::edit(1770, "Freq. Y"));
        c.push_back(ui::edit(1772, "Initial Phase (Degrees)"));
        return operation_template(357, "UniModal Plane Disturbance", std::move(c));
    }();
    return t;
}

// Both boxes hold an X and a Y edit. The pair in the first box, the image's centre, is only shown;
// the pair in the second is the shape's centre, which the user enters.
const ui::dialog_template &gauss_shape_template() {
    static const ui::dialog_template t = operation_template(
        363, "Draw Gauss Shape / Circle",
        {ui::group_box(first_box, "Image Center"), ui::edit(1845, "X :", first_box, shown_only),
         ui::edit(1847, "Y :", first_box, shown_only),
         ui::group_box(second_box, "Gauss Shape / Circle Center"),
         ui::edit(1849, "X :", second_box), ui::edit(1851, "Y :", second_box),
         ui::edit(1853, "Diameter"), ui::edit(1855, "Amplitude")});
    return t;
}

// A row of the coefficients: the noise's name beside its first edit, the
// other edits under their column heads.
void add_noise_row(std::vector<ui::control_template> &c, const char *noise,
                   std::initializer_list<int> ids) {
    bool first = true;
    for (int id : ids) {
        // For "CHI-Square :" with {1522, 1523, 1528}, edit 1522 gets the name and starts a row,
        // while 1523 and 1528 get an empty label and the beside style, which keeps them on that
        // row.
        c.push_back(ui::edit(id, first ? noise : "", first_box, first ? 0u : style::beside));
        first = false;
    }
}

// The three heads come first and share one row, so the ids passed to add_noise_row() must follow
// their order: additive, multiplicative, degrees of freedom. Only the CHI-Square row has a third
// id and reaches the last column.
const ui::dialog_template &noise_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::group_box(first_box, "Noise Coefficients"),
            ui::static_text(additive_head, "Additive", first_box),
            ui::static_text(multiplicative_head, "Multiplicative (0.0 - 10.0)", first_box,
                            style::beside),
            ui::static_text(freedom_head, "Degrees of Freedom", first_box, style::beside)};
        add_noise_row(c, "Flat :", {1516, 1517});
        add_noise_row(c, "Normal :", {1518, 1520});
        add_noise_row(c, "CHI-Square :", {1522, 1523, 1528});
        add_noise_row(c, "Poisson :", {1524, 1525});
        c.push_back(ui::edit(1526, "Contamination Ratio (0.0-1.0)"));
        c.push_back(ui::edit(1527, "Gauss Filter Diameter (0,3-99)"));
        return operation_template(327, "Image Contamination by Noise Composer", std::move(c));
    }();
    return t;
}

} // namespace

CDistCirc::CDistCirc(ui::window *parent)
    : operation_dialog(dist_circ_template(), "DistCirc", parent) {}

// The display pair sits where the exchange takes it.
std::vector<tarnis::field> CDistCirc::fields() {
    // Only the frequency is given limits here. Its lower one, 0.000001, leaves out zero and
    // negative values, while the amplitude, the centre and the phase are passed without a range.
    return {edit("m_amp", m_amp, 1823),  edit("m_cx", m_cx, 1817),
            edit("m_cy", m_cy, 1819),    edit("m_fr", m_fr, 1776, 0.000001, 1000000),
            display(m_nx, 1813),         display(m_ny, 1815),
            edit("m_phi0", m_phi0, 1821)};
}

CDistPlane::CDistPlane(ui::window *parent)
    : operation_dialog(dist_plane_template(), "DistPlane", parent) {}

std::vector<tarnis::field> CDistPlane::fields() {
    // Both frequencies have the same positive range as the circular one, so neither axis can be
    // given a frequency of exactly zero.
    return {edit("m_amp", m_amp, 1774),
            edit("m_fx", m_fx, 1768, 0.000001, 1000000),
            edit("m_fy", m_fy, 1770, 0.000001, 1000000),
            display(m_nx, 1764),
            display(m_ny, 1766),
            edit("m_phi0", m_phi0, 1772)};
}

CGaussShape::CGaussShape(ui::window *parent)
    : operation_dialog(gauss_shape_template(), "GaussShape", parent) {}

std::vector<tarnis::field> CGaussShape::fields() {
    // The amplitude's range is symmetric about zero, so a negative amplitude is accepted, while
    // the diameter has to be at least 0.1.
    return {edit("m_d", m_d, 1853, 0.1, 1000000),
            edit("m_amp", m_amp, 1855, -1000000, 1000000),
            edit("m_cx", m_cx, 1849),
            edit("m_cy", m_cy, 1851),
            display(m_icx, 1845),
            display(m_icy, 1847)};
}

// The exchange runs in another order than the table in fields(): amplitude, centre, diameter, then
// the shown image centre. Both lists hold the same six ids, so a control added to one has to be
// considered for the other.
std::vector<int> CGaussShape::exchange_order() {
    return {1855, 1849, 1851, 1853, 1845, 1847};
}

CNoise::CNoise(ui::window *parent) : operation_dialog(noise_template(), "Noise", parent) {}

// The letter after m_ picks the row and the last letter the column: c is CHI-Square, e Poisson, f
// Flat and n Normal, with a for additive, m for multiplicative and d for degrees of freedom. The
// multiplicative limits, 0 to 10, and the ratio's, 0 to 1, repeat what the labels promise, so
// change label and limit together.
std::vector<tarnis::field> CNoise::fields() {
    return {edit("m_c_a", m_c_a, 1522, 0, 1e30), edit("m_c_d", m_c_d, 1528, 0, 100000),
            edit("m_c_m", m_c_m, 1523, 0, 10),   edit("m_e_a", m_e_a, 1524, 0, 1e30),
            edit("m_e_m", m_e_m, 1525, 0, 10),   edit("m_f_a", m_f_a, 1516, 0, 1e30),
            edit("m_f_m", m_f_m, 1517, 0, 10),   edit("m_n_a", m_n_a, 1518, 0, 1e30),
            edit("m_n_m", m_n_m, 1520, 0, 10),   edit("m_ratio", m_ratio, 1526, 0, 1),
            edit("m_rl", m_rl, 1527, 0, 99)};
}
