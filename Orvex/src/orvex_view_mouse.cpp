// The view's mouse: camera drags and the spin after a quick one, selection by
// pointer, line, rectangle and free-form outline, the point dialog on a picked
// node, the spectrum bar's moves, and the position read-outs of the status bar.
#include "orvex/dlg_edit_filter.h"
#include "orvex/dlg_edit_point.h"
#include "orvex/dlg_edit_select.h"
#include "orvex/main_frame.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/pick_records.h"
#include "orvex/rect_clamp.h"
#include "orvex/region_selection.h"
#include "orvex/resources.h"
#include "orvex/spectrum_draw.h"

#include "api/field.h"
#include "api/field_pick.h"
#include "api/number_text.h"
#include "api/view_matrices.h"
#include "daxo/messages.h"
#include "ui/bars.h"
#include "ui/cursor.h"
#include "ui/dialog.h"
#include "ui/framework.h"
#include "ui/menu.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using V = qor::xyzVec<double>;

// Flag words the handlers compare whole.
constexpr unsigned left_shift = ui::MK_LBUTTON | ui::MK_SHIFT;    // 5
constexpr unsigned left_ctrl = ui::MK_LBUTTON | ui::MK_CONTROL;   // 9
constexpr unsigned right_shift = ui::MK_RBUTTON | ui::MK_SHIFT;   // 6
constexpr unsigned right_ctrl = ui::MK_RBUTTON | ui::MK_CONTROL;  // 10
constexpr unsigned middle_ctrl = ui::MK_MBUTTON | ui::MK_CONTROL; // 24
constexpr unsigned ctrl_alone = ui::MK_CONTROL;                   // 8

constexpr int spin_timer = 1;
constexpr int spin_period_ms = 15;
// A release sooner than this after the last processed move starts the spin: 40 ms after it does,
// 50 ms does not.
constexpr double quick_release_seconds = 0.05;
constexpr int move_threshold = 6;      // |dx| + |dy| of a processed move
constexpr int close_distance = 8;      // a free-form outline closes within it
// Both sides must exceed it: 11 by 11 pixels counts as a rectangle, 10 by 200 does not.
constexpr int smallest_rectangle = 10; // zoom and selection rectangles

// Milliseconds since the first reading, so that an int holds weeks of them.
int monotonic_ms() {
    using namespace std::chrono;
    // The start is fixed by the first call, so readings are useful only as differences.
    static const steady_clock::time_point start = steady_clock::now();
    return int(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// A clock set from outside replaces the steady one. The moves and the release must read the same
// clock, as their difference decides on the spin.
int now_ms(const std::function<int()> &clock) {
    return clock ? clock() : monotonic_ms();
}

bool rotation_mode(MouseMode m) {
    return m == MouseMode::Rotate || m == MouseMode::RotateX || m == MouseMode::RotateY ||
           m == MouseMode::RotateZ;
}

bool selection_mode(MouseMode m) {
    // The test relies on the order of the enumerators: the selection modes have to stay together
    // between these two. The press handler likewise counts on the modes that confine the cursor
    // coming before Idle.
    return m >= MouseMode::SelectPointer && m <= MouseMode::SelectFreeForm;
}

using drag_fn = void (qor::field_viewing<double>::*)(double, double, double, double);

// The camera drag of a mode (null: the mode has none).
drag_fn mode_drag(MouseMode m) {
    switch (m) {
    case MouseMode::Rotate:
        return &qor::field_viewing<double>::rotate_free;
    case MouseMode::RotateX:
        return &qor::field_viewing<double>::rotate_screen_x;
    case MouseMode::RotateY:
        return &qor::field_viewing<double>::rotate_screen_y;
    case MouseMode::RotateZ:
        return &qor::field_viewing<double>::rotate_screen_z;
    case MouseMode::ShiftXY:
        return &qor::field_viewing<double>::shift_xy;
    case MouseMode::ShiftZ:
        return &qor::field_viewing<double>::shift_z;
    case MouseMode::Scroll:
        return &qor::field_viewing<double>::pan;
    case MouseMode::Zoom:
        return &qor::field_viewing<double>::zoom_drag;
    default:
        return nullptr;
    }
}

// The camera drag of an idle flag word (null: none).
drag_fn idle_drag(unsigned flags) {
    // The word must match exactly. Left with Shift and right with Shift have no entry, so the
    // camera stays still during a pointer pick and while the spectrum bar is moved.
    switch (flags) {
    case ui::MK_LBUTTON:
        return &qor::field_viewing<double>::rotate_free;
    case left_ctrl:
        return &qor::field_viewing<double>::rotate_screen_x;
    case middle_ctrl:
        return &qor::field_viewing<double>::rotate_screen_y;
    case right_ctrl:
        return &qor::field_viewing<double>::rotate_screen_z;
    case ui::MK_MBUTTON:
        return &qor::field_viewing<double>::pan;
    case ui::MK_RBUTTON:
        return &qor::field_viewing<double>::zoom_drag;
    default:
        return nullptr;
    }
}

void drag(qor::field_viewing<double> &camera, drag_fn f, ui::point p, ui::point q) {
    (camera.*f)(p.x, p.y, q.x, q.y);
}

// The rotation R with after = before · R, as an angle (degrees) and a unit axis
// that rotate_about takes back; both zero for no rotation.
void rotation_between(const double *before, const double *after, double &degrees, V &axis) {
    double r[9]; // r[3 * column + row]
    // The matrices are stored by columns, so each sum is a column of before times a column of
    // after. That multiplies by the transpose of before, which equals its inverse only while the 3
    // by 3 part is a pure rotation.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += before[4 * row + k] * after[4 * c + k];
            r[3 * c + row] = s;
        }
    const V skew(r[5] - r[7], r[6] - r[2], r[1] - r[3]);
    // The skew part has the length 2 sin and the trace less 1 is 2 cos, so the common factor drops
    // out in atan2. For a quarter turn about z the skew is (0, 0, 2) and the trace 1, which gives
    // atan2(2, 0), or 90 degrees.
    const double sine2 = skew.length(), cosine2 = r[0] + r[4] + r[8] - 1;
    degrees = std::atan2(sine2, cosine2) * 180 / std::acos(-1.0);
    axis = sine2 > 0 ? skew * (1 / sine2) : V();
    // Without a skew part no axis can be had, so the angle is dropped as well. This includes an
    // exact half turn, for which atan2 alone would give 180.
    if (sine2 == 0)
        degrees = 0;
}

void status_text(const std::string &text) {
    if (ui::status_bar *bar = main_status_bar())
        bar->set_pane_text(0, text);
}

// The bar's rectangle in window pixels (y down).
ui::rect bar_rect(const spectrumDraw &bar) {
    // The bar keeps its top measured from the window's lower edge. With a height of 600, a top of
    // 590 and a bar 200 high, the rectangle runs from y = 10 to y = 210.
    const int H = bar.viewport[3];
    return {bar.frame_left, H - bar.frame_top, bar.frame_left + bar.frame_width,
            H - bar.frame_top + bar.frame_height};
}

// The pick the scene marks and the point dialog edits.
void remember_pick(int block, int node) {
    // The pick is held in two places, one for the scene's mark and one for the dialog, and they
    // must change together.
    edit_point_pick() = {block, node};
    edit_point().pickedBlock = block;
    edit_point().pickedNode = node;
}

// The current function's double field with values on the block, or null.
qor::Field<double, V> *function_on_block(OrvexDoc &doc, int block, int node) {
    const int k = doc.master.field_index(doc.field_draw.active_function);
    if (k < 0)
        return nullptr;
    qor::FieldBase<V> *f = doc.master.fields[size_t(k)];
    // The scalar test is what permits the cast below it. A field of another element type, or one
    // without values on this block, counts as no function.
    if (!f || f->element() != qor::field_element::scalar || !f->has_data(block))
        return nullptr;
    auto *values = static_cast<qor::Field<double, V> *>(f);
    return node >= 0 && node < values->blocks[block].size ? values : nullptr;
}

} // namespace

void OrvexView::on_lbutton_down(unsigned flags, ui::point pt) {
    OpenGLView::on_lbutton_down(flags, pt);
    ViewInteraction &vi = view_interaction();
    vi.button_down = true;
    vi.shift_right_held = false;
    // All three points start at the press, so the next move is measured from here and not from
    // where the last drag ended.
    vi.press_point = vi.last_point = vi.previous_point = pt;
    OrvexDoc *doc = GetDocument();
    if (mouse_mode < MouseMode::Idle) {
        ConfineCursor();
        // The camera's state is stored once at the press, so that a whole drag is one step in the
        // view's history.
        if (doc)
            doc->view.history_push();
    }
    if ((mouse_mode == MouseMode::Idle && flags == left_shift) ||
        mouse_mode == MouseMode::SelectPointer) {
        vi.outline_points.push_back(pt);
        edit_select().shape = region_shape::pointer;
        // Ctrl held with the left button turns selecting into deselecting; the other flag words
        // select.
        ApplySelection(flags != left_ctrl);
    }
    if ((mouse_mode == MouseMode::SelectLine || mouse_mode == MouseMode::Chart) &&
        vi.outline_points.empty())
        vi.outline_points.insert(vi.outline_points.end(), {pt, pt});
    if (mouse_mode == MouseMode::SelectFreeForm) {
        if (vi.outline_points.empty()) {
            // The last point always follows the mouse. Each later click fixes it by adding a new
            // one after it, until a click near the first point applies the selection.
            vi.outline_points.insert(vi.outline_points.end(), {pt, pt});
        } else {
            const ui::point first = vi.outline_points.front();
            // With a first point at (100, 100), a click at (105, 97) closes the outline, while one
            // at (109, 100) adds a corner because a single difference over 8 is enough.
            if (std::abs(pt.x - first.x) > close_distance ||
                std::abs(pt.y - first.y) > close_distance)
                vi.outline_points.push_back(pt);
            else
                ApplySelection(flags != left_ctrl);
        }
    }
    if (mouse_mode == MouseMode::EditPoint)
        EditPickedPoint();
    if (mouse_mode == MouseMode::FilterTemplate)
        OnFilter();
}

void OrvexView::on_mouse_move(unsigned flags, ui::point pt) {
    OpenGLView::on_mouse_move(flags, pt);
    ViewInteraction &vi = view_interaction();
    vi.last_move_flags = flags;
    if (flags != right_shift)
        vi.shift_right_held = false;
    const int dx = pt.x - vi.last_point.x, dy = pt.y - vi.last_point.y;
    // An ignored move leaves last_point alone, so slow motion adds up: steps of 2 pixels along x
    // are processed as 6 on the third. Nothing below runs for the small ones, not even the clock
    // reading.
    if (std::abs(dx) + std::abs(dy) < move_threshold)
        return;
    OrvexDoc *doc = GetDocument();
    if (vi.button_down && mouse_mode != MouseMode::Idle) {
        // A new drag takes the camera over from a running spin, so the timer is stopped before the
        // drag is applied.
        vi.auto_rotate = false;
        kill_timer(spin_timer);
        if (drag_fn f = mode_drag(mouse_mode); f && doc)
            drag(doc->view, f, vi.last_point, pt);
    }
    switch (mouse_mode) {
    case MouseMode::SelectLine:
        // The size test guards against moves that arrive before a press has put in the two ends.
        if (vi.outline_points.size() == 2)
            vi.outline_points[1] = pt;
        break;
    case MouseMode::SelectFreeForm:
    case MouseMode::Chart:
        if (vi.outline_points.size() >= 2)
            vi.outline_points.back() = pt;
        if (mouse_mode == MouseMode::Chart && doc && doc->view.projection != 0)
            ShowScreenPosition(pt);
        break;
    case MouseMode::EditPoint: {
        int block = -1, node = -1;
        vi.node_found = PickNode(pt, block, node);
        if (!vi.node_found) {
            // The last pick is kept when no node is near, so the point dialog and its mark go on
            // showing the former node.
            status_text("Node is not found");
            break;
        }
        remember_pick(block, node);
        const V &p = doc->master.nodes[block].data[node];
        std::string text =
            "X=" + to_string(p.x, 16) + ",  Y=" + to_string(p.y, 16) + ",  Z=" + to_string(p.z, 16);
        const std::string &name = doc->field_draw.active_function;
        if (!name.empty())
            text +=
                ",  " + name + "=" + to_string(qor::value_at(doc->master, block, node, name), 16);
        status_text(text);
        break;
    }
    case MouseMode::FilterTemplate: {
        int block = -1, node = -1;
        if (PickNode(pt, block, node))
            find_filter_neighbours(doc->master, block, node, edit_filter(), filter_preview);
        vi.node_found = true;
        break;
    }
    case MouseMode::Idle: {
        if (vi.spectrum_bar_drawn) {
            spectrumDraw &bar = spectrum_draw();
            const bool inside = bar_rect(bar).contains(pt);
            status_text(inside ? "SpectrumBar: move - Shift+RButton;  resize - LButtonDblClk" : "");
            // Once a drag of the bar has begun, it goes on even when a fast move carries the
            // pointer outside the rectangle.
            if (inside || vi.spectrum_bar_dragging) {
                SetMouseCursor(orvex::IDC_SPECTRUM);
                // The drag lasts as long as the right button is held with Shift; a move with any
                // other flag word has already cleared that state above.
                vi.spectrum_bar_dragging = vi.shift_right_held;
                if (vi.shift_right_held) {
                    const int W = bar.viewport[2], H = bar.viewport[3];
                    // The left edge is held at 0 or more, then the right edge is brought back
                    // inside the window's width.
                    bar.frame_left = std::max(bar.frame_left + dx, 0);
                    if (bar.frame_left + bar.frame_width > W)
                        bar.frame_left = W - bar.frame_width;
                    // The bar's top counts upward while the mouse counts downward, hence the
                    // minus. In a window 600 high, a top of 590 moved by dy = -20 would be 610 and
                    // is held at 600; the lower limit keeps the whole bar above the window's
                    // bottom.
                    bar.frame_top = std::max(std::min(bar.frame_top - dy, H), bar.frame_height);
                }
            } else {
                SetMouseCursor(orvex::IDC_NORMAL);
            }
        }
        if (drag_fn f = idle_drag(flags); f && doc)
            drag(doc->view, f, vi.last_point, pt);
        break;
    }
    default:
        break;
    }
    // The release handler compares this reading with its own to tell a flick from a drag that had
    // come to rest.
    vi.last_move_clock = now_ms(spin_clock);
    // The order matters: the last step's start is saved before last_point moves on, since the spin
    // is measured from it.
    vi.previous_point = vi.last_point;
    vi.last_point = pt;
    // In chart mode the scene is redrawn only while the line is being drawn, as a bare move
    // changes nothing but the status text.
    if (vi.button_down || mouse_mode != MouseMode::Chart)
        invalidate(true);
}

void OrvexView::on_lbutton_up(unsigned flags, ui::point pt) {
    OpenGLView::on_lbutton_up(flags, pt);
    ViewInteraction &vi = view_interaction();
    vi.shift_right_held = false;
    const ui::size screen = ui::screen_size();
    const ui::rect whole{0, 0, screen.cx, screen.cy};
    // Clipping to the whole screen frees the cursor that ConfineCursor locked at the press. It is
    // done for every mode, before any branch that could take long.
    ui::clip_cursor(&whole);
    vi.button_down = false;
    vi.node_found = false;
    OrvexDoc *doc = GetDocument();

    const double since = (now_ms(spin_clock) - vi.last_move_clock) / 1000.0;
    if (since < quick_release_seconds && rotation_mode(mouse_mode) && doc) {
        double before[16];
        // The drag below changes the camera's matrix in place, so the old one is copied first to
        // have something to compare with.
        std::copy(doc->view.matrix, doc->view.matrix + 16, before);
        drag(doc->view, mode_drag(mouse_mode), vi.previous_point, pt);
        // The turn from the start of the last processed step to the release point becomes the
        // angle and axis of the spin.
        rotation_between(before, doc->view.matrix, vi.auto_rotate_angle, vi.auto_rotate_axis);
        vi.previous_point = pt;
        vi.auto_rotate = true;
        set_timer(spin_timer, spin_period_ms);
    } else {
        vi.auto_rotate = false;
        kill_timer(spin_timer);
    }

    const bool big_enough = std::abs(vi.press_point.x - pt.x) > smallest_rectangle &&
                            std::abs(vi.press_point.y - pt.y) > smallest_rectangle;
    switch (mouse_mode) {
    case MouseMode::ZoomRect:
        if (big_enough && doc)
            doc->view.zoom_rectangle(vi.press_point.x, vi.press_point.y, pt.x, pt.y);
        break;
    case MouseMode::SelectLine:
        // The left button is already up and absent from the flags, so Ctrl shows as 8 here and not
        // as the 9 seen at the press. As there, it deselects.
        ApplySelection(flags != ctrl_alone);
        break;
    case MouseMode::Chart: {
        ui::wait_cursor wait;
        BuildChart(true, only_visible);
        // BuildChart keeps the outline when the cut fails; it is cleared here so that the next
        // press can start a new line.
        vi.outline_points.clear();
        break;
    }
    case MouseMode::SelectRectangle:
        if (big_enough) {
            const ui::point p = vi.press_point;
            // The corners go round the rectangle: a press at (10, 20) and a release at (110, 220)
            // give (10, 20), (10, 220), (110, 220), (110, 20). Crossing them would turn the region
            // into a bow tie.
            vi.outline_points.insert(vi.outline_points.end(), {p, {p.x, pt.y}, pt, {pt.x, p.y}});
            ApplySelection(flags != ctrl_alone);
        }
        break;
    default:
        break;
    }
    if (mouse_mode != MouseMode::Chart)
        invalidate(true);
}

void OrvexView::on_rbutton_down(unsigned flags, ui::point pt) {
    OpenGLView::on_rbutton_down(flags, pt);
    ViewInteraction &vi = view_interaction();
    vi.shift_right_held = flags == right_shift;
    if (mouse_mode == MouseMode::SelectFreeForm && !vi.outline_points.empty()) {
        // A right click closes the free-form outline by repeating its first point, wherever the
        // pointer is. With Ctrl held the region is deselected.
        vi.outline_points.push_back(vi.outline_points.front());
        invalidate(false);
        ApplySelection(flags != right_ctrl);
    } else if (selection_mode(mouse_mode)) {
        // In the other selection modes, and in free form before a first point, the right button
        // goes to the selection command instead.
        OnSelect();
    }
    if (mouse_mode != MouseMode::Chart)
        invalidate(false);
}

void OrvexView::on_mbutton_down(unsigned flags, ui::point pt) {
    OpenGLView::on_mbutton_down(flags, pt);
    view_interaction().shift_right_held = false;
    if (mouse_mode != MouseMode::Chart) {
        invalidate(true);
        return;
    }
    // In chart mode the middle button reads out the model point under the pointer, and the view is
    // not redrawn for it.
    if (OrvexDoc *doc = GetDocument(); doc && doc->view.projection != 0)
        ShowModelPosition(pt);
}

void OrvexView::on_lbutton_dbl_clk(unsigned flags, ui::point pt) {
    OpenGLView::on_lbutton_dbl_clk(flags, pt);
    ViewInteraction &vi = view_interaction();
    vi.shift_right_held = false;
    if (mouse_mode != MouseMode::Idle || !vi.spectrum_bar_drawn)
        return;
    spectrumDraw &bar = spectrum_draw();
    if (bar_rect(bar).contains(pt) || vi.spectrum_bar_dragging) {
        bar.toggle_size();
        invalidate(true);
    }
}

bool OrvexView::on_set_cursor(ui::window *w, int hit_test, unsigned message) {
    // Borders and scroll bars keep the base class's cursors; inside the client area the tool's
    // cursor is set and the message counts as handled.
    if (hit_test != ui::HTCLIENT)
        return OpenGLView::on_set_cursor(w, hit_test, message);
    ui::set_cursor(current_cursor);
    return true;
}

void OrvexView::on_context_menu(ui::window *w, ui::point pt) {
    if (!view_interaction().chart_shown) {
        OpenGLView::on_context_menu(w, pt);
        return;
    }
    if (ui::menu *popup = orvex::chart_menu().get_sub_menu(0))
        popup->track_popup_menu(ui::TPM_RIGHTBUTTON, pt, ui::main_window());
    invalidate(false);
}

void OrvexView::on_timer(int id) {
    OpenGLView::on_timer(id);
    // The tick only asks for a redraw. The flag is tested because a tick already queued may still
    // arrive after the timer was stopped.
    if (id == spin_timer && view_interaction().auto_rotate)
        invalidate(false);
}

void OrvexView::ConfineCursor() {
    int vp[4] = {0, 0, 0, 0};
    // The viewport is read from OpenGL, so the view's context must be current.
    glGetIntegerv(GL_VIEWPORT, vp);
    const ui::point a = client_to_screen({vp[0], vp[1]}), b = client_to_screen({vp[2], vp[3]});
    const ui::rect r{a.x, a.y, b.x, b.y};
    // The pointer is put inside the rectangle before it is locked there; the button's release
    // lifts the lock.
    ui::set_cursor_pos(clamp_to_rect(r, ui::get_cursor_pos()));
    ui::clip_cursor(&r);
}

bool OrvexView::PickNode(ui::point pt, int &block, int &node) {
    block = node = -1;
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return false;
    const qor::Line3 ray = doc->view.pick_ray(pt.x, pt.y);
    // The reach is 3 percent of the model's half size, so 1.5 for a half size of 50. It is a
    // distance in the model and does not shrink when the view is zoomed in.
    return doc->master.nearest_node(0.03 * doc->field_draw.half_size, ray, block, node, true);
}

void OrvexView::EditPickedPoint() {
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    int block = -1, node = -1;
    if (!PickNode(view_interaction().last_point, block, node)) {
        qor::message("Node is not found", false);
        EndInteraction(true);
        return;
    }
    remember_pick(block, node);
    dlgEditPoint &dialog = edit_point();
    // This is a reference into the live field, while the dialog edits rounded copies, so leaving
    // it without OK changes nothing in the field.
    V &p = doc->master.nodes[block].data[node];
    dialog.x = to_precision<double>(p.x, 8);
    dialog.y = to_precision<double>(p.y, 8);
    dialog.z = to_precision<double>(p.z, 8);
    dialog.functionValue = 0;
    qor::Field<double, V> *values = function_on_block(*doc, block, node);
    if (values)
        dialog.functionValue = to_precision<double>(values->value_at(block, node), 8);
    dialog.hasFunction = values ? 1 : 0;
    const int result = dialog.do_modal();
    if (result == ui::IDOK) {
        // The copy for Undo has to be made before the next lines write through p and values.
        doc->undo_master.assign(doc->master);
        p = V(dialog.x, dialog.y, dialog.z);
        if (values)
            values->value_at(block, node) = dialog.functionValue;
        doc->field_draw.rebuild();
        invalidate(true);
        undo_available = true;
        doc->set_modified_flag(true);
    } else if (result != dlgEditPoint::IDC_VIEW) {
        EndInteraction(true);
    }
}

void OrvexView::ApplySelection(bool select) {
    OrvexDoc *doc = GetDocument();
    ViewInteraction &vi = view_interaction();
    if (!doc) {
        vi.outline_points.clear();
        return;
    }
    ui::wait_cursor wait;
    std::vector<qor::Line3> rays;
    rays.reserve(vi.outline_points.size());
    for (const ui::point &p : vi.outline_points)
        rays.push_back(doc->view.pick_ray(p.x, p.y));
    const dlgEditSelect &options = edit_select();
    const bool visible_only = options.selectVisible != 0;
    // One ray picks blocks under the pointer, and more than one bound a region of the chosen
    // shape. An empty outline changes no selection.
    if (rays.size() == 1)
        qor::pick_blocks(doc->master, rays[0], visible_only, select);
    else if (rays.size() > 1)
        select_in_region(doc->master, rays, options.shape, visible_only, select,
                         doc->view.projection != 0);
    doc->field_draw.rebuild();
    // The outline is emptied on every path, because the press handlers take a non-empty one for a
    // selection still in progress.
    vi.outline_points.clear();
    doc->set_modified_flag(true);
}

bool OrvexView::IsAxisAlignedView() {
    const OrvexDoc *doc = GetDocument();
    if (!doc)
        return false;
    double a = 0, b = 0, c = 0;
    doc->view.get_angles(a, b, c); // a failure leaves them at 0
    const double e = 1e-4;
    auto near = [e](double v, double to) { return std::abs(v - to) < e; };
    // Four kinds of view pass, within 0.0001 of a degree: all angles zero, (180, 0, ±180), (90, 0,
    // 0) and (0, ±90, 0). The absolute values are there because a half turn may be reported with
    // either sign.
    return (near(a, 0) && near(b, 0) && near(c, 0)) ||
           (near(a, 180) && near(b, 0) && near(std::abs(c), 180)) ||
           (near(a, 90) && near(b, 0) && near(c, 0)) ||
           (near(a, 0) && near(std::abs(b), 90) && near(c, 0));
}

bool OrvexView::ScreenToModel(ui::point pt, double &x, double &y) {
    OrvexDoc *doc = GetDocument();
    int vp[4] = {0, 0, 0, 0};
    if (doc)
        doc->view.viewport(vp);
    const double vh = vp[3];
    if (!doc || !IsAxisAlignedView()) {
        x = pt.x;
        // The fallback gives pixels counted from the lower left: in a viewport 600 high, a pointer
        // at y = 50 yields 550. The false result tells the caller to label them as pixels.
        y = vh - pt.y;
        return false;
    }
    const qor::field_viewing_record &r = doc->view.record;
    const qor::window_projection::axes axes =
        qor::window_projection(r.model_view, r.projection, vp).unit_axes();
    if (!axes.finite()) { // a unit on the eye's plane has no length to measure by
        x = pt.x;
        y = vh - pt.y;
        return false;
    }
    const V o = axes.origin;
    double S[3], T[3];
    for (int k = 0; k < 3; ++k) {
        S[k] = axes.on_screen2(k);
        T[k] = std::sqrt(S[k] + axes.unit[size_t(k)].z * axes.unit[size_t(k)].z);
    }
    enum { X, Y, Z };
    // The axis longest on screen gives the horizontal scale and the longer of the other two the
    // vertical one. This leaves out the axis that points at the viewer, whose screen length near
    // zero would spoil the division.
    int u = S[Y] > S[X] ? Y : X;
    if (S[Z] > S[X] && S[Z] > S[Y])
        u = Z;
    int v = Y;
    if (u == Z)
        v = S[X] > S[Y] ? X : Y;
    else if (u == X)
        v = S[Z] > S[Y] ? Z : Y;
    else
        v = S[X] > S[Z] ? X : Z;
    // The distance from the projected origin is divided by a unit's length: with the origin at 300
    // and 50 pixels to the unit, a pointer at 400 reads 2. The scales are positive, so x grows to
    // the right and y upward whichever way the model's axes point.
    x = (pt.x - o.x) / T[u];
    y = (vh - pt.y - o.y) / T[v];
    return true;
}

void OrvexView::ShowScreenPosition(ui::point pt) {
    double x = 0, y = 0;
    const bool model = ScreenToModel(pt, x, y);
    status_text((model ? " Screen position data " : " Screen position (pixels)  ") +
                std::string("Xs = ") + to_string(x, 6) + "  Ys = " + to_string(y, 6));
}

void OrvexView::ShowModelPosition(ui::point pt) {
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    const std::string &name = doc->field_draw.active_function;
    V p;
    double value = 0;
    // The pick fails when the ray meets no surface. When it succeeds but the function has no value
    // there, the position is still shown and only the value reads as background.
    if (!doc->master.pick_value(name, doc->view.pick_ray(pt.x, pt.y), 0, p, value, false)) {
        status_text("This is Screenackground");
        return;
    }
    status_text("  Model position data   X = " + to_string(p.x, 6) + "  Y = " + to_string(p.y, 6) +
                "  Z = " + to_string(p.z, 6) + "  " + name + " = " +
                (value > -1e10 ? to_string(value, 6) : std::string("background")));
}
