// Templates, fields and handlers of the geometry dialogs.
#include "tarnis/dialogs/geometry_dialogs.h"

#include "dialog_source.h"

#include "daxo/messages.h"

#include <climits>

namespace {

using namespace tarnis::dialog_source;

// Ids for the group boxes. The helpers below put the image size in first_box, so a template using
// them must give its other boxes different ids.
constexpr int first_box = 9001;
constexpr int second_box = 9002;
constexpr int third_box = 9003;
constexpr int fourth_box = 9004;
// Static texts have no ids of their own either; these take ids from 9101 on,
// so that every control can be reached by its id.
constexpr int pixels_head = 9101;
constexpr int percent_head = 9102;
constexpr int anchor_text = 9103;

// Seven separate radios with no box around them; their ids skip two numbers, so fields() has to
// list them singly.
const ui::dialog_template &fliprot_template() {
    static const ui::dialog_template t =
        operation_template(303, "Flip / Rotate",
                           {ui::radio(1415, "+/- 180 degrees"), ui::radio(1416, "+90  (CCW)"),
                            ui::radio(1417, "-90 (CW)"), ui::radio(1418, "Horizontal Flip"),
                            ui::radio(1421, "Vertical Flip"), ui::radio(1422, "Transpose"),
                            ui::radio(1423, "Alternative Transpose")});
    return t;
}

// The parameters width and height are control ids, not sizes. Both edits are disabled because the
// source image's dimensions are shown for reference and cannot be changed here.
void add_image_dimensions(std::vector<ui::control_template> &c, int width, int height) {
    c.push_back(ui::group_box(first_box, "Image Dimensions"));
    c.push_back(ui::edit(width, "Along X", first_box, style::disabled));
    c.push_back(ui::edit(height, "Along Y", first_box, style::disabled | style::beside));
}

// The four radios take consecutive ids from first on: 1834 gives 1834 to 1837, which is the run
// CSRS::fields() names. Adding a method here means extending the runs in both dialogs that use
// this helper.
void add_interpolation(std::vector<ui::control_template> &c, int first, int box) {
    c.push_back(ui::group_box(box, "Interpolation"));
    add_radios(c, first, {"BiLinear (MS)", "Nearest Neighbour", "BiLinear", "BiCubic Damped"}, box);
}

// The controls are pushed in the order they should appear, so the scales 1806 and 1810 come before
// the shifts 1785 and 1787 despite their larger ids.
const ui::dialog_template &srs_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c;
        add_image_dimensions(c, 1779, 1781);
        c.push_back(ui::edit(1783, "Rotation (Degrees)"));
        c.push_back(ui::edit(1806, "Scale X"));
        c.push_back(ui::edit(1810, "Scale Y"));
        c.push_back(ui::edit(1785, "Shift X"));
        c.push_back(ui::edit(1787, "Shift Y"));
        add_interpolation(c, 1834, second_box);
        return operation_template(358, "Scale + Rotate + Shift", std::move(c));
    }();
    return t;
}

// The two points are laid out one box each, X and Y on a row. The interpolation group takes
// fourth_box because the first three are already used in this dialog.
const ui::dialog_template &ssr_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c;
        add_image_dimensions(c, 1790, 1792);
        c.push_back(ui::edit(1794, "Scale X"));
        c.push_back(ui::edit(1795, "Scale Y"));
        c.push_back(ui::edit(1798, "Rotation (Degrees)"));
        c.push_back(ui::group_box(second_box, "Coordinates of Origin"));
        c.push_back(ui::edit(1800, "X1", second_box));
        c.push_back(ui::edit(1802, "Y1", second_box, style::beside));
        c.push_back(ui::group_box(third_box, "Coordinates of Target"));
        c.push_back(ui::edit(1805, "X2", third_box));
        c.push_back(ui::edit(1809, "Y2", third_box, style::beside));
        add_interpolation(c, 1839, fourth_box);
        return operation_template(359, "Scale + Relative  Rotate & Shift", std::move(c));
    }();
    return t;
}

// Inside the "Image Size" box: the column heads, the X row, the Y row (pixels
// left, percent right).
void add_size_rows(std::vector<ui::control_template> &c, int x_pixels, int x_percent, int y_pixels,
                   int y_percent) {
    // The head is copied to a local first because its width has to be changed before it goes into
    // the list.
    ui::control_template pixels = ui::static_text(pixels_head, "Pixels", first_box);
    pixels.width = 148; // over the label and the pixel edit
    c.push_back(pixels);
    c.push_back(ui::static_text(percent_head, "Percent", first_box, style::beside));
    c.push_back(ui::edit(x_pixels, "X :", first_box));
    c.push_back(ui::edit(x_percent, "", first_box, style::beside));
    c.push_back(ui::edit(y_pixels, "Y :", first_box));
    c.push_back(ui::edit(y_percent, "", first_box, style::beside));
}

// The resampling radios get the ids 2052, 2053 and 2054 from add_radios(), and CIRes::fields()
// lists the same three.
const ui::dialog_template &ires_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(first_box, "Image Size")};
        add_size_rows(c, 2042, 2045, 2047, 2049);
        c.push_back(ui::check_box(2050, "Constrain Proportions", first_box));
        c.push_back(ui::group_box(second_box, "Resample Image"));
        add_radios(c, 2052, {"Nearest Neighbor", "BiLinear", "BiCubic Damped"}, second_box);
        return operation_template(378, "Image ReSize", std::move(c));
    }();
    return t;
}

// The nine anchor ids must stay consecutive: the grid layout, the click handlers and refresh() all
// compute row and column from the distance to first_anchor.
constexpr int first_anchor = 2065;
constexpr int last_anchor = 2073;

const ui::dialog_template &icrop_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(first_box, "Image Size"),
                                            ui::check_box(2059, "Relative", first_box)};
        add_size_rows(c, 2060, 2062, 2061, 2063);
        c.push_back(ui::group_box(second_box, "Anchor"));
        c.push_back(
            ui::static_text(anchor_text, "The corner where image will be placed", second_box));
        // A 3 x 3 grid, row by row from the top left corner.
        for (int id = first_anchor; id <= last_anchor; ++id)
            c.push_back(
                ui::radio(id, "", second_box, (id - first_anchor) % 3 ? style::beside : 0u));
        return operation_template(379, "Trim/Lengthen", std::move(c));
    }();
    return t;
}

// The integer part of v, held inside int's range (a huge percentage typed).
int whole(double v) {
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    if (v >= double(INT_MAX))
        return INT_MAX;
    return int(v);
}

// Resizing rounds half up.
int nearest(double v) {
    return whole(v + 0.5);
}

// Trimming rounds halves away from zero, on the sign of the percentage.
int nearest(double v, float percent) {
    return whole(percent >= 0 ? v + 0.5 : v - 0.5);
}

// With a size of 0 there is nothing to divide by, so the percentage passed in is returned
// unchanged. Otherwise 320 pixels of 640 give 50.
float percent_of(int pixels, int size, float percent) {
    return size == 0 ? percent : float(pixels) * 100.0f / float(size);
}

// One limit of check_values(): whether it is broken, worked out when the table is built, and the
// text to show if so.
struct size_check {
    bool fails;
    const char *message;
};

} // namespace

FlipRot::FlipRot(ui::window *parent) : operation_dialog(fliprot_template(), "FlipRot", parent) {}

// The ids leave out 1419 and 1420; the group is still checked over 1415..1423.
std::vector<tarnis::field> FlipRot::fields() {
    return {radio("regime", regime, {1415, 1416, 1417, 1418, 1421, 1422, 1423}, 0)};
}

CSRS::CSRS(ui::window *parent) : operation_dialog(srs_template(), "SRS", parent) {
    // No action is passed for these edits: a change in one recomputes nothing else, in contrast to
    // the size dialogs below.
    map_empty(*this, ui::event::change, {1779, 1781, 1783, 1785, 1787, 1806, 1810});
}

// Both scales have a tiny positive lower limit, which rules out zero and negative factors. The
// shifts may be negative, and the image dimensions come in through display() with no limits.
std::vector<tarnis::field> CSRS::fields() {
    return {edit("m_alpha", m_alpha, 1783, -1000, 1000),
            edit("m_scx", m_scx, 1806, 0.000001, 1000000),
            edit("m_scy", m_scy, 1810, 0.000001, 1000000),
            edit("m_shx", m_shx, 1785, -1000000, 1000000),
            edit("m_shy", m_shy, 1787, -1000000, 1000000),
            radio("interp", interp, id_run(1834, 1837), -1),
            display(nx, 1779),
            display(ny, 1781)};
}

std::vector<int> CSRS::exchange_order() {
    return {1783, 1779, 1781, 1806, 1810, 1785, 1787};
}

CSSR::CSSR(ui::window *parent) : operation_dialog(ssr_template(), "SSR", parent) {
    map_empty(*this, ui::event::change, {1790, 1792, 1794, 1795, 1798, 1800, 1802, 1805, 1809});
}

// The origin and target coordinates are given without limits, so they may lie outside the image.
std::vector<tarnis::field> CSSR::fields() {
    return {edit("m_alpha", m_alpha, 1798, -1000, 1000),
            edit("m_scx", m_scx, 1794, 0.000001, 1000000),
            edit("m_scy", m_scy, 1795, 0.000001, 1000000),
            edit("m_x1", m_x1, 1800),
            edit("m_x2", m_x2, 1805),
            edit("m_y1", m_y1, 1802),
            edit("m_y2", m_y2, 1809),
            radio("interp", interp, id_run(1839, 1842), -1),
            display(nx, 1790),
            display(ny, 1792)};
}

// The coordinates go by axis, X1, X2, Y1, Y2, as in fields(), although the screen groups them by
// point.
std::vector<int> CSSR::exchange_order() {
    return {1798, 1790, 1792, 1794, 1795, 1800, 1805, 1802, 1809};
}

namespace tarnis {

new_size_dialog::new_size_dialog(const ui::dialog_template &t, std::string section,
                                 ui::window *parent)
    : operation_dialog(t, std::move(section), parent) {}

bool new_size_dialog::on_init_dialog() {
    // Setting an edit's text raises the same change event as typing, so without this flag the
    // first fill would start recomputing from half-filled values.
    filling_ = true; // the first texts start no handler
    const bool result = operation_dialog::on_init_dialog();
    filling_ = false;
    return result;
}

// Writes the members to the controls with the change handlers held off. The earlier value of the
// flag is put back, not plain false, so a call made while filling_ is already set does not lift
// the guard too early.
void new_size_dialog::fill() {
    const bool was = filling_;
    filling_ = true;
    update_data(false);
    filling_ = was;
}

// Common wrapper for the linked size edits: read the controls, let recompute adjust the other
// members, then write them all back. The callback is moved into the handler, which keeps it for as
// long as the handler lives.
void new_size_dialog::on_size_change(int id, std::function<void()> recompute) {
    on(ui::event::change, id, [this, recompute = std::move(recompute)] {
        // The guard is tested first, so texts written by fill() are not read back. A failed read
        // stops here too, leaving the other edits alone while a number is still incomplete.
        if (filling_ || !update_data(true))
            return;
        ++recomputations_;
        recompute();
        fill();
    });
}

// The pixel count just read is the source here; nx is the image width, and for an nx of 0 the
// percentage stays as it was.
void new_size_dialog::x_percent_from_pixels() {
    m_x_percent = percent_of(m_x_pixels, nx, m_x_percent);
}

void new_size_dialog::y_percent_from_pixels() {
    m_y_percent = percent_of(m_y_pixels, ny, m_y_percent);
}

// Checks pixels and percentages against limits that depend on the mode. In relative mode the
// values are changes, so the lower pixel limit is what still leaves 10 pixels: for nx = 640, x =
// -630 passes and -631 fails. Likewise -90 percent leaves a tenth of the size. The upper limits
// are the same in both modes.
bool new_size_dialog::check_values() {
    const int x = m_x_pixels, y = m_y_pixels;
    const float p = m_x_percent, q = m_y_percent;
    const bool rel = relative();
    const size_check checks[] = {
        rel ? size_check{x < 10 - nx, "X pixels too small\n\nEnter bigger value"}
            : size_check{x < 10, "X pixels < 10\n\nEnter bigger value"},
        {x > 100000, "X pixels > 100 000\n\nEnter smaller value"},
        rel ? size_check{y < 10 - ny, "Y pixels too small\n\nEnter bigger value"}
            : size_check{y < 10, "Y pixels < 10\n\nEnter bigger value"},
        {y > 100000, "Y pixels > 100 000\n\nEnter smaller value"},
        rel ? size_check{p < -90, "X percent < -90\n\nEnter bigger value"}
            : size_check{p < 1, "X percent < 1\n\nEnter bigger value"},
        {p > 10000, "X percent > 10 000\n\nEnter smaller value"},
        rel ? size_check{q < -90, "Y percent < -90\n\nEnter bigger value"}
            : size_check{q < 1, "Y percent < 1\n\nEnter bigger value"},
        {q > 10000, "Y percent > 10 000\n\nEnter smaller value"},
    };
    // The table order decides which message appears: the first broken limit is reported and the
    // rest are not looked at, so the user gets one message per attempt.
    for (const size_check &c : checks)
        if (c.fails) {
            qor::message(c.message, false);
            return false;
        }
    return true;
}

} // namespace tarnis

CIRes::CIRes(ui::window *parent) : new_size_dialog(ires_template(), "IRes", parent) {
    on_size_change(2042, [this] { x_pixels_changed(); });
    on_size_change(2047, [this] { y_pixels_changed(); });
    on_size_change(2045, [this] { x_percent_changed(); });
    on_size_change(2049, [this] { y_percent_changed(); });
    on(ui::event::clicked, 2050, [this] {
        // Switching the lock on makes X the leading axis and adapts Y to it. Switching it off
        // changes no size, and the values are merely written out again.
        m_cp = m_cp ? 0 : 1;
        if (m_cp)
            constrain_to_x_percent();
        fill();
    });
}

// The lock and the resampling method carry names; the four size values are passed through
// display() without names or limits, and their limits are in check_values().
std::vector<tarnis::field> CIRes::fields() {
    return {tarnis::check("m_cp", m_cp, 2050), radio("m_int", m_int, {2052, 2053, 2054}, 0),
            display(m_x_pixels, 2042),         display(m_y_pixels, 2047),
            display(m_x_percent, 2045),        display(m_y_percent, 2049)};
}

// Percentages are the source and pixels the result: 33.3 percent of 640 is 213.12, which gives
// 213.
void CIRes::pixels_from_percents() {
    m_x_pixels = nearest(m_x_percent * 0.01 * nx);
    m_y_pixels = nearest(m_y_percent * 0.01 * ny);
}

void CIRes::constrain_to_x_percent() {
    m_y_percent = m_x_percent;
    pixels_from_percents();
}

// With the lock on, the X percentage overrides Y before the pixels are worked out, so the two axes
// agree from the start.
void CIRes::derive_fields() {
    if (m_cp)
        m_y_percent = m_x_percent;
    pixels_from_percents();
}

// The percentage must be updated first, since the constraint works from it: typing 320 for a 640 x
// 480 image gives 50 percent, and then Y becomes 240.
void CIRes::x_pixels_changed() {
    x_percent_from_pixels();
    if (m_cp)
        constrain_to_x_percent();
}

// Here Y leads, so its percentage is copied to X directly; calling constrain_to_x_percent() at
// this point would overwrite the new Y with the old X.
void CIRes::y_pixels_changed() {
    y_percent_from_pixels();
    if (m_cp) {
        m_x_percent = m_y_percent;
        m_x_pixels = nearest(nx * m_y_percent * 0.01);
        m_y_pixels = nearest(ny * m_y_percent * 0.01);
    }
}

void CIRes::x_percent_changed() {
    m_x_pixels = nearest(m_x_percent * 0.01 * nx);
    if (m_cp)
        constrain_to_x_percent();
}

void CIRes::y_percent_changed() {
    m_y_pixels = nearest(m_y_percent * 0.01 * ny);
    if (m_cp) {
        // The copy has to come first: constrain_to_x_percent() takes X as its source, and without
        // this line it would replace the Y percentage just typed.
        m_x_percent = m_y_percent;
        constrain_to_x_percent();
    }
}

CICrop::CICrop(ui::window *parent) : new_size_dialog(icrop_template(), "", parent) {
    // The axes are independent in this dialog: each edit updates just its own partner, pixels or
    // percent.
    on_size_change(2060, [this] { x_percent_from_pixels(); });
    on_size_change(2061, [this] { y_percent_from_pixels(); });
    on_size_change(2062, [this] { x_percent_changed(); });
    on_size_change(2063, [this] { y_percent_changed(); });
    on(ui::event::clicked, 2059, [this] {
        // Changing the mode resets the size to no change in the new terms: 0 pixels and 0 percent
        // when relative, the full image and 100 percent when absolute. Values typed in the other
        // mode would mean something else, so they are not carried over.
        m_relative = m_relative ? 0 : 1;
        m_x_pixels = m_relative ? 0 : nx;
        m_y_pixels = m_relative ? 0 : ny;
        m_x_percent = m_y_percent = m_relative ? 0.0f : 100.0f;
        fill();
    });
    for (int id = first_anchor; id <= last_anchor; ++id)
        on(ui::event::clicked, id, [this, i = id - first_anchor] {
            // Column and row become offsets from the centre, -1 to 1: the button 2071 has index 6,
            // giving m_hor = -1 and m_ver = 1, the bottom left corner.
            m_hor = i % 3 - 1;
            m_ver = i / 3 - 1;
            refresh();
        });
}

// The anchor is absent from this list; it lives in m_hor and m_ver, which the click handlers set
// and refresh() shows.
std::vector<tarnis::field> CICrop::fields() {
    return {tarnis::check(nullptr, m_relative, 2059), display(m_x_pixels, 2060),
            display(m_y_pixels, 2061), display(m_x_percent, 2062), display(m_y_percent, 2063)};
}

void CICrop::derive_fields() {
    m_x_pixels = nearest(nx * m_x_percent * 0.01, m_x_percent);
    m_y_pixels = nearest(ny * m_y_percent * 0.01, m_y_percent);
}

// The anchor's button; a pair off the grid checks none.
void CICrop::refresh() {
    check_radio_groups();
    const bool on_grid = m_hor >= -1 && m_hor <= 1 && m_ver >= -1 && m_ver <= 1;
    // This reverses the click handler's arithmetic: m_hor = 0 and m_ver = 0 give 2065 + 3 + 1 =
    // 2069, the centre. Off the grid the id is 0, which lies outside the range.
    check_radio_button(first_anchor, last_anchor,
                       on_grid ? first_anchor + (m_ver + 1) * 3 + (m_hor + 1) : 0);
}

void CICrop::x_percent_changed() {
    // The percentage is passed again for its sign, so that enlarging and trimming by the same
    // amount round to the same count: 10 percent of 645 gives 65 and -10 percent gives -65.
    m_x_pixels = nearest(nx * m_x_percent * 0.01, m_x_percent);
}

void CICrop::y_percent_changed() {
    m_y_pixels = nearest(ny * m_y_percent * 0.01, m_y_percent);
}
