// Templates, fields and handlers of the smoothing and noise-filter dialogs.
#include "tarnis/dialogs/smoothing_dialogs.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

constexpr int filter_type_box = 9001;
constexpr int image_box = 9002;
constexpr int user_box = 9003;
constexpr int intensity_box = 9004;

// The diameter's label is a control with its own id, 1425, so its edit has an empty label and
// stands beside it. The constructor refers to that id for clicks.
const ui::dialog_template &gauss_template() {
    static const ui::dialog_template t =
        operation_template(306, "Gaussian Filter",
                           {ui::static_text(1425, "Filter Diameter (1-999)"),
                            ui::edit(1427, "", 0, digits | style::beside),
                            ui::edit(1424, "Iterations Number(1-999)", 0, digits)});
    return t;
}

// Uses the ids 1427 and 1424 as the Gaussian dialog does. They do not clash, because each dialog
// looks up ids among its own controls.
const ui::dialog_template &median_template() {
    static const ui::dialog_template t =
        operation_template(305, "Median Filter Parameters",
                           {ui::edit(1427, "Filter Diameter (3-999)", 0, digits),
                            ui::edit(1424, "Iterations Number(1-999)", 0, digits)});
    return t;
}

const ui::dialog_template &ff_template() {
    static const ui::dialog_template t = operation_template(
        325, "Flat Round Filter Parameters",
        {ui::edit(1513, "Filter Diameter (3 - 99)"), ui::edit(1514, "Iterations Number (1- 99)")});
    return t;
}

// The intensity limits are shown for orientation and cannot be edited; CD3Filter::fields() binds
// them as display entries. The diameter, the height and the iterations are the user's.
const ui::dialog_template &d3filter_template() {
    static const ui::dialog_template t = operation_template(
        328, "3D Round Gaussian Filter",
        {ui::edit(1527, "Filter Diameter (1 - 999)"), ui::edit(1529, "Filter Height"),
         ui::group_box(intensity_box, "Image Intensity MIN/MAX"),
         ui::edit(1519, "MIN", intensity_box, shown_only),
         ui::edit(1521, "MAX", intensity_box, shown_only | style::beside),
         ui::edit(1424, "Iterations Number (1-999)")});
    return t;
}

const ui::dialog_template &auto_wiener_filter_template() {
    static const ui::dialog_template t =
        operation_template(342, "Adaptive Wiener Filter",
                           {ui::edit(1624, "Filter Diameter (3 - 999)"),
                            ui::edit(1626, "Scale Coefficient (0.001 - 1000.)")});
    return t;
}

const ui::dialog_template &speckle_template() {
    static const ui::dialog_template t = operation_template(
        344, "Speckle-Cell Structure Removing Filter",
        {ui::edit(1637, "Iterations Number (1-99)"), ui::edit(1634, "Filter Diameter (3-99)")});
    return t;
}

const ui::dialog_template &crimmins_template() {
    static const ui::dialog_template t =
        operation_template(346, "Morphological Speckle Removal by Crimmins",
                           {ui::edit(1647, "Iterations Number (1-99)")});
    return t;
}

// The filter buttons' ids are not one run: 1608 follows 1601. CRanged_Filters::fields() therefore
// lists them in the order they stand here. Of the two MAX/MIN pairs, the image's is only shown and
// the user's can be edited.
const ui::dialog_template &ranged_filters_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::group_box(filter_type_box, "Filter Type"),
            ui::radio(1599, "Wiener", filter_type_box),
            ui::radio(1600, "Gauss", filter_type_box, style::beside),
            ui::radio(1601, "Median", filter_type_box, style::beside),
            ui::radio(1608, "3D Fast", filter_type_box, style::beside),
            ui::edit(1604, "Iterations Number (1-999)"),
            ui::group_box(image_box, "Image"),
            ui::edit(1588, "MAX", image_box, shown_only),
            ui::edit(1589, "MIN", image_box, shown_only | style::beside),
            ui::group_box(user_box, "User Defined"),
            ui::edit(1593, "MAX", user_box),
            ui::edit(1594, "MIN", user_box, style::beside),
            ui::edit(1603, "Filter Diameter (3-999)"),
            ui::edit(1610, "Threshold (~0.001-1000.)")};
        return operation_template(339, "Ranged Filters", std::move(c));
    }();
    return t;
}

const ui::dialog_template &s3x3iter_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1669, "Iterations Number (1-99)"),
                                            ui::group_box(filter_type_box, "Filter Type")};
        // The ids count up from 1650, so the 19 labels take 1650 to 1668. The next id, 1669, is
        // already the iterations edit, so one more label would collide with it. The order of the
        // labels fixes which kind each button stands for.
        add_radios(c, 1650,
                   {"Smoothing", "Sobel North", "Sobel North-West", "Sobel West",
                    "Sobel South-West", "Sobel South", "Sobel South-East", "Sobel East",
                    "Sobel North-East", "Laplace Diagonal Cross", "Laplace Flat",
                    "Edge Enhancement Low", "Edge Enhancement Normal", "Edge Enhancement High",
                    "Edge Enhancement Hard", "Thin Edge Enhance Normal", "Thin Edge Enhance High",
                    "Thin Edge Enhance Hard", "Thin Laplace Square Diagonal"},
                   filter_type_box);
        return operation_template(347, "3x3 Iterative Filters Set", std::move(c));
    }();
    return t;
}

const ui::dialog_template &morph_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(filter_type_box, "Filter Type")};
        // The 16 labels take the ids 1671 to 1686, right up to the diameter edit at 1687. Adding a
        // label needs a new id for that edit and a longer run in Cmorph::fields(); moving one
        // changes the kind its button stands for.
        add_radios(c, 1671,
                   {"Dilation", "Erosion", "Opening", "Closing", "Dilation Gradient",
                    "Erosion Gradient", "Morphological Gradient", "D-E,Q Gradient",
                    "D-I,Q Gradient", "I-E,Q Gradient", "TopHat", "BottomHat", "White TopHat",
                    "Black TopHat", "Open-Close Filter", "Close-Open Filter"},
                   filter_type_box);
        c.push_back(ui::edit(1687, "Filter Diameter (3-99)"));
        return operation_template(348, "Morphological Filters Set", std::move(c));
    }();
    return t;
}

} // namespace

CGauss::CGauss(ui::window *parent) : operation_dialog(gauss_template(), "Gauss", parent) {
    map_empty(*this, ui::event::clicked, {1425});
}

std::vector<tarnis::field> CGauss::fields() {
    // The diameter may be as small as 1 here, while the median filter starts at 3.
    return {edit("m_diameter", m_diameter, 1427, 1, 999), edit("m_iter", m_iter, 1424, 1, 1000)};
}

CMedian::CMedian(ui::window *parent) : operation_dialog(median_template(), "Median", parent) {
    map_empty(*this, ui::event::change, {1427, 1424});
}

std::vector<tarnis::field> CMedian::fields() {
    return {edit("m_diameter", m_diameter, 1427, 3, 299), edit("m_iter", m_iter, 1424, 1, 1000)};
}

CFF::CFF(ui::window *parent) : operation_dialog(ff_template(), "FF", parent) {}

std::vector<tarnis::field> CFF::fields() {
    return {edit("m_diameter", m_diameter, 1513, 3, 999),
            edit("m_iterations", m_iterations, 1514, 1, 1000)};
}

CD3Filter::CD3Filter(ui::window *parent)
    : operation_dialog(d3filter_template(), "D3Filter", parent) {
    map_empty(*this, ui::event::change, {1424, 1527, 1529});
}

std::vector<tarnis::field> CD3Filter::fields() {
    // The lower limit of the diameter lies just below 1, so 1 itself passes. The height must be
    // positive: its limit of 0.000001 leaves out zero.
    return {edit("m_rl", m_rl, 1527, 0.9999, 999), edit("m_rlev", m_rlev, 1529, 0.000001, 1e30),
            display(m_image_max, 1521), display(m_image_min, 1519),
            edit("m_iter", m_iter, 1424, 1, 1000)};
}

CAuto_Wiener_filter::CAuto_Wiener_filter(ui::window *parent)
    : operation_dialog(auto_wiener_filter_template(), "Auto_Wiener_filter", parent) {}

std::vector<tarnis::field> CAuto_Wiener_filter::fields() {
    // The scale coefficient's limits span 0.000001 to 1000000, which leaves out zero and negative
    // values.
    return {edit("m_rl", m_rl, 1624, 1, 999), edit("m_sc", m_sc, 1626, 0.000001, 1000000)};
}

CSpeckle::CSpeckle(ui::window *parent) : operation_dialog(speckle_template(), "Speckle", parent) {}

std::vector<tarnis::field> CSpeckle::fields() {
    return {edit("m_rl", m_rl, 1634, 3, 99), edit("m_iter", m_iter, 1637, 1, 99)};
}

// The iterations are exchanged before the diameter, as they stand in the template, although
// fields() lists the diameter first.
std::vector<int> CSpeckle::exchange_order() {
    return {1637, 1634};
}

CCrimmins::CCrimmins(ui::window *parent)
    : operation_dialog(crimmins_template(), "Crimmins", parent) {}

// The filter has no diameter to choose, so the number of passes, 1 to 99, is its only parameter.
std::vector<tarnis::field> CCrimmins::fields() {
    return {edit("m_iter", m_iter, 1647, 1, 99)};
}

CRanged_Filters::CRanged_Filters(ui::window *parent)
    : operation_dialog(ranged_filters_template(), "Ranged_Filters", parent) {}

// The display pair sits between the stored fields so that the table's order is
// also the exchange order.
std::vector<tarnis::field> CRanged_Filters::fields() {
    // The place in the list gives the kind, not the id. As enable_controls() reads it, the count
    // starts at 1: Wiener is 1, Gauss 2, Median 3, and 3D Fast is 4 although its id is 1608.
    // Inserting a button in the middle would shift the kinds after it.
    return {radio("m_Ranged_Filters_kind", m_Ranged_Filters_kind, {1599, 1600, 1601, 1608}),
            edit("m_Ranged_Filters_iter", m_Ranged_Filters_iter, 1604, 1, 999),
            display(m_image_max, 1588, -1e30, 1e30),
            display(m_image_min, 1589, -1e30, 1e30),
            edit("m_Ranged_Filters_max_value", m_Ranged_Filters_max_value, 1593, -1e30, 1e30),
            edit("m_Ranged_Filters_min_value", m_Ranged_Filters_min_value, 1594, -1e30, 1e30),
            edit("m_Ranged_Filters_diam", m_Ranged_Filters_diam, 1603, 3, 999),
            edit("m_Ranged_Filters_thr", m_Ranged_Filters_thr, 1610, 0.000001, 1000000)};
}

// Works from the member, not from the buttons, so m_Ranged_Filters_kind has to be up to date
// before the call.
void CRanged_Filters::enable_controls() {
    const int kind = m_Ranged_Filters_kind;
    // The threshold serves Wiener, 1, and 3D Fast, 4; the iterations serve every kind but Wiener.
    // So kind 1 has the threshold alone, kinds 2 and 3 the iterations alone, and kind 4 has both.
    enable_item(1610, kind == 1 || kind == 4);
    enable_item(1604, kind != 1);
}

Cs3x3iter::Cs3x3iter(ui::window *parent)
    : operation_dialog(s3x3iter_template(), "s3x3iter", parent) {}

std::vector<tarnis::field> Cs3x3iter::fields() {
    // The run has to cover exactly the buttons that the template makes, 1650 to 1668. If it
    // reached 1669, it would take in the iterations edit.
    return {edit("m_iter", m_iter, 1669, 1, 99), radio("m_kind", m_kind, id_run(1650, 1668))};
}

Cmorph::Cmorph(ui::window *parent) : operation_dialog(morph_template(), "morph", parent) {}

std::vector<tarnis::field> Cmorph::fields() {
    // The diameter's limits lie a hundredth outside 3 and 99, so both ends that the label names
    // are accepted.
    return {radio("m_kind", m_kind, id_run(1671, 1686)), edit("m_rl", m_rl, 1687, 2.99, 99.01)};
}
