// Templates, fields and handlers of the intensity and arithmetic dialogs. The
// display fields sit in the tables where the exchange reaches them, so that
// one table gives both the key order and the exchange order.
#include "tarnis/dialogs/intensity_dialogs.h"

#include "dialog_source.h"

#include "daxo/messages.h"

#include <cmath>

namespace {

using namespace tarnis::dialog_source;

// A group box id only has to be unique inside its own template. intensity_box and method_box can
// share 9001 because one belongs to the arithmetic dialog and the other to the equalization
// dialog.
constexpr int intensity_box = 9001;
constexpr int method_box = 9001;
constexpr int direction_text = 9101;

// Built once, at the first call, and handed out by reference; CArithmetic passes it to its base
// constructor. add_radios numbers the four operations 1530 to 1533, the run that
// CArithmetic::fields expects, so a fifth text here means widening that run too.
const ui::dialog_template &arithmetic_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1534, "Constant")};
        add_radios(c, 1530, {"Add", "Subtract", "Multiply", "Divide"}, 0);
        c.push_back(ui::group_box(intensity_box, "Image Intensity MIN/MAX"));
        c.push_back(ui::edit(1536, "MIN", intensity_box, shown_only));
        c.push_back(ui::edit(1537, "MAX", intensity_box, shown_only | style::beside));
        return operation_template(329, "Arithmetic Operations with Constant", std::move(c));
    }();
    return t;
}

const ui::dialog_template &image_arith_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c;
        add_radios(c, 1829, {"Add", "Subtract", "Multiply", "Divide"}, 0);
        return operation_template(362, "Image Simple Arithmetic", std::move(c));
    }();
    return t;
}

const ui::dialog_template &cut_off_template() {
    static const ui::dialog_template t = operation_template(
        333, "Cut off Intensities (Clipping of Intensity Values Range)",
        {ui::edit(1554, "MAX", 0, shown_only), ui::edit(1556, "MIN", 0, shown_only | style::beside),
         ui::check_box(1550, "Cut Above"), ui::edit(1562, "MAX Threshold", 0, style::beside),
         ui::check_box(1552, "Cut Below"), ui::edit(1564, "MIN Threshold", 0, style::beside)});
    return t;
}

const ui::dialog_template &flood_template() {
    static const ui::dialog_template t = operation_template(
        340, "Flood ROI With User Defined Value",
        {ui::edit(1611, "MAX", 0, shown_only), ui::edit(1614, "MIN", 0, shown_only | style::beside),
         ui::edit(1616, "User Defined Value"), ui::check_box(2150, "Set ON to fill BackGround")});
    return t;
}

// The direction buttons stand in a compass around the centre.
const ui::dialog_template &ecfillup_template() {
    // The buttons are listed row by row as they appear, so their ids are out of order. The codes
    // come from the ids through ecfillup::fields, not from this layout: "West [6]" is 1411, which
    // gives 1411 - 1405 = 6.
    static const ui::dialog_template t = [] {
        ui::control_template direction = ui::static_text(
            direction_text, "Preferrable Direction if SCALE != 1  Direction 0=4, 1=5 and so on");
        direction.width = 460; // one line
        return operation_template(
            304, "Eight Connected Float Fill Up",
            {ui::edit(1413, "Set Preferrable SCALE (Standard is 1.0)"), direction,
             ui::radio(1412, "NW [7]"), ui::radio(1405, "North [0]", 0, style::beside),
             ui::radio(1406, "NE [1]", 0, style::beside), ui::radio(1411, "West [6]"),
             ui::radio(1407, "East [2]", 0, style::beside), ui::radio(1410, "SW [5]"),
             ui::radio(1409, "South [4]", 0, style::beside),
             ui::radio(1408, "SE [3]", 0, style::beside),
             ui::check_box(1414, " Set ON to fill BackGround Regions")});
    }();
    return t;
}

const ui::dialog_template &spread_template() {
    static const ui::dialog_template t = operation_template(
        308, "Spread",
        {ui::edit(1428, "INT Range of Spread in pixels of the foreground inside the background", 0,
                  style::number)});
    return t;
}

const ui::dialog_template &contrast_template() {
    static const ui::dialog_template t = operation_template(
        326, "Change Image Contrast", {ui::edit(1515, "Nonlinear Contrast Value (0.01-100.0)")});
    return t;
}

const ui::dialog_template &hpeq_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::edit(1512, "Histogram/Plateau Fade (0.0 - 1.0 )"),
            ui::group_box(method_box, "Histogram Equalization Type")};
        add_radios(c, 1509, {"Direct Method", "Random Choice", "Adaptive Method"}, method_box);
        return operation_template(324, "Image Histogram/Plateau Equalization", std::move(c));
    }();
    return t;
}

} // namespace

CArithmetic::CArithmetic(ui::window *parent)
    : operation_dialog(arithmetic_template(), "Arithmetic", parent) {}

// Ties each control to a member; the base class walks this table for settings, exchange and radio
// buttons. The constant must lie in -1e10 to 1e10, both ends included.
std::vector<tarnis::field> CArithmetic::fields() {
    return {edit("m_constant", m_constant, 1534, -1e10, 1e10), display(m_image_max, 1537),
            display(m_image_min, 1536), radio("af", af, id_run(1530, 1533))};
}

// Dividing by a constant this small leaves the image as it is.
bool CArithmetic::check_values() {
    // on_ok calls this after the controls have been read, so m_constant holds the typed value.
    // Returning false keeps the dialog open and the settings unwritten. With Divide chosen, 5e-11
    // and 0 are refused while -0.5 passes, because the sign is dropped before the comparison.
    if (af == 4 && std::fabs(m_constant) < 1e-10f) {
        qor::message("Constant is too close to 0 for Divide\n\nEnter another value", false);
        return false;
    }
    return true;
}

CImageArith::CImageArith(ui::window *parent)
    : operation_dialog(image_arith_template(), "ImageArith", parent) {}

std::vector<tarnis::field> CImageArith::fields() {
    return {radio("oper", oper, id_run(1829, 1832))};
}

// A click on either box first reads the controls into the members, since the rules look at
// m_key_max and m_key_min and not at the boxes. Each handler then updates just the threshold field
// of its own box.
CCut_Off::CCut_Off(ui::window *parent) : operation_dialog(cut_off_template(), "Cut_Off", parent) {
    on(ui::event::clicked, 1550, [this] {
        update_data(true);
        apply_max_rule();
    });
    on(ui::event::clicked, 1552, [this] {
        update_data(true);
        apply_min_rule();
    });
}

std::vector<tarnis::field> CCut_Off::fields() {
    return {display(m_image_max, 1554),
            display(m_image_min, 1556),
            check("m_key_min", m_key_min, 1552),
            check("m_key_max", m_key_max, 1550),
            edit("m_Cut_Max_Value", m_Cut_Max_Value, 1562),
            edit("m_Cut_Min_Value", m_Cut_Min_Value, 1564)};
}

// Opening reads back what it has just shown before the rules.
void CCut_Off::refresh() {
    // on_init_dialog has written the members to the controls just before this. The flags must be
    // current when the base refresh goes on to enable_controls.
    update_data(true);
    operation_dialog::refresh();
}

void CCut_Off::enable_controls() {
    apply_max_rule();
    apply_min_rule();
}

// The upper threshold can be edited only while Cut Above is on. A disabled field stays in the
// fields() table, so its value still goes through the exchange and into the settings on OK.
void CCut_Off::apply_max_rule() {
    enable_item(1562, m_key_max != 0);
}

void CCut_Off::apply_min_rule() {
    enable_item(1564, m_key_min != 0);
}

CFlood::CFlood(ui::window *parent) : operation_dialog(flood_template(), "Flood", parent) {
    // The box toggles itself; the member follows without reading the controls.
    on(ui::event::clicked, 2150, [this] {
        // Zero becomes 1 and any other value becomes 0. OK reads the box again through the m_bg
        // entry of fields().
        m_bg = m_bg == 0 ? 1 : 0;
        enable_controls();
    });
}

std::vector<tarnis::field> CFlood::fields() {
    return {display(m_image_max, 1611), display(m_image_min, 1614), edit("m_Value", m_Value, 1616),
            check("m_bg", m_bg, 2150)};
}

void CFlood::enable_controls() {
    enable_item(1616, m_bg == 0);
}

ecfillup::ecfillup(ui::window *parent) : operation_dialog(ecfillup_template(), "ecfillup", parent) {
    map_empty(*this, ui::event::clicked, {1414});
}

std::vector<tarnis::field> ecfillup::fields() {
    // The last argument makes the codes start at 0, so each equals the number in the button's
    // label: North, 1405, gives 0 and NW, 1412, gives 7. Renumbering a button would change the
    // direction that is saved.
    return {edit("m_scale", m_scale, 1413, 1e-6, 1e6),
            radio("direction", direction, id_run(1405, 1412), 0),
            check("bg_fill_flag", bg_fill_flag, 1414)};
}

CSpread::CSpread(ui::window *parent) : operation_dialog(spread_template(), "Spread", parent) {}

std::vector<tarnis::field> CSpread::fields() {
    return {edit("m_spread", m_spread, 1428, 0, 1024)};
}

CContrast::CContrast(ui::window *parent)
    : operation_dialog(contrast_template(), "Contrast", parent) {
    // The change event gets an empty handler: typing has no effect of its own, and OK reads and
    // checks the field.
    map_empty(*this, ui::event::change, {1515});
}

std::vector<tarnis::field> CContrast::fields() {
    return {edit("m_contrast", m_contrast, 1515, 0.01, 100)};
}

CHPEQ::CHPEQ(ui::window *parent) : operation_dialog(hpeq_template(), "HPEQ", parent) {
    map_empty(*this, ui::event::change, {1512});
}

// The three ids match the ones add_radios gives out from 1509 in hpeq_template. The fade is
// accepted from 0 through 1, ends included.
std::vector<tarnis::field> CHPEQ::fields() {
    return {edit("m_fade", m_fade, 1512, 0, 1), radio("ihist", ihist, id_run(1509, 1511))};
}
