// The view's commands of the Edit, View, Options and Tools menus, the image
// export and the chart window's menu, with their update rules.
#include "orvex/dlg_edit_filter.h"
#include "orvex/dlg_edit_point.h"
#include "orvex/dlg_edit_quick_filter.h"
#include "orvex/dlg_edit_select.h"
#include "orvex/dlg_family.h"
#include "orvex/dlg_field_chart.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/dlg_options_chart.h"
#include "orvex/dlg_options_function.h"
#include "orvex/dlg_spectrum_options.h"
#include "orvex/dlg_vectors_field.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/dlg_scroll_zoom.h"
#include "orvex/dlg_view_angle.h"
#include "orvex/dlg_viewing.h"
#include "orvex/resources.h"
#include "orvex/scene_parts.h"
#include "orvex/spectrum_draw.h"

#include "api/field_selection.h"
#include "api/file_dialogs.h"
#include "api/number_text.h"
#include "api/path_utils.h"
#include "daxo/messages.h"
#include "ui/command.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/gl.h"
#include "ui/progress.h"
#include "ui/property_sheet.h"

namespace {

// Ties a menu command to a mouse mode and its cursor. install_commands makes one handler and one
// update rule from each row, so a new mode of this kind needs just a row here.
struct mode_command {
    int id;
    MouseMode mode;
    int cursor;
};
constexpr mode_command mode_commands[] = {
    {orvex::ID_VIEW_ROTATE, MouseMode::Rotate, orvex::IDC_ROTATE},
    {orvex::ID_VIEW_ROTATE_X, MouseMode::RotateX, orvex::IDC_ROTATE_X},
    {orvex::ID_VIEW_ROTATE_Y, MouseMode::RotateY, orvex::IDC_ROTATE_Y},
    {orvex::ID_VIEW_ROTATE_Z, MouseMode::RotateZ, orvex::IDC_ROTATE_Z},
    {orvex::ID_VIEW_SHIFT_XY, MouseMode::ShiftXY, orvex::IDC_SHIFT_XY},
    {orvex::ID_VIEW_SHIFT_Z, MouseMode::ShiftZ, orvex::IDC_SHIFT_Z},
    {orvex::ID_VIEW_SCROLL, MouseMode::Scroll, orvex::IDC_SCROLL},
    {orvex::ID_VIEW_ZOOM, MouseMode::Zoom, orvex::IDC_ZOOM},
    {orvex::ID_VIEW_ZOOM_RECT, MouseMode::ZoomRect, orvex::IDC_ZOOM_RECT},
};

// A rotation in degrees about the axis (x, y, z). The isometric row holds the first of its two
// rotations; install_commands adds the second.
struct standard_view {
    int id;
    double degrees, x, y, z;
};
constexpr standard_view standard_views[] = {
    {orvex::ID_VIEW_FRONT, 0, 0, 1, 0}, {orvex::ID_VIEW_BACK, 180, 0, 1, 0},
    {orvex::ID_VIEW_TOP, 90, 1, 0, 0},  {orvex::ID_VIEW_BOTTOM, -90, 1, 0, 0},
    {orvex::ID_VIEW_LEFT, 90, 0, 1, 0}, {orvex::ID_VIEW_RIGHT, -90, 0, 1, 0},
    {orvex::ID_VIEW_ISO, 30, 1, 0, 0},
};

// The selection shapes of "Select": their mode and cursor.
constexpr std::pair<MouseMode, int> select_modes[] = {
    {MouseMode::SelectPointer, orvex::IDC_NORMAL},
    {MouseMode::SelectLine, orvex::IDC_LINE},
    {MouseMode::SelectRectangle, orvex::IDC_ZOOM_RECT},
    {MouseMode::SelectFreeForm, orvex::IDC_LINE},
};

constexpr int ID_NOT_AVAILABLE = 32823;
constexpr int ID_FAMILIES = 33088;
constexpr int ID_CHART_OPTIONS = 33064, ID_CHART_OPTIONS_TOO = 33067;

} // namespace

// Ends whatever the mouse was doing: frees the pointer, stops the automatic rotation and its
// timer, and restores the cursor's display count. With to_idle the view also returns to idle mode
// and the normal cursor. Without it, mouse_mode and current_cursor stay as they are, and the
// caller sets the new ones afterwards, as SetMode and OnPoint do.
void OrvexView::EndInteraction(bool to_idle) {
    const ui::size screen = ui::screen_size();
    const ui::rect whole{0, 0, screen.cx, screen.cy};
    // A clip rectangle as large as the screen lifts a confinement left by an earlier drag.
    ui::clip_cursor(&whole);
    // The pointer shows exactly once more: the display count ends at 0.
    int count = ui::show_cursor(true);
    // show_cursor moves the count by one and returns the new value. From -2 the first call gives
    // -1 and this loop reaches 0; from 1 the first call gives 2 and the next loop comes down to 0.
    while (count < 0)
        count = ui::show_cursor(true);
    while (count > 0)
        count = ui::show_cursor(false);
    ViewInteraction &vi = view_interaction();
    vi.auto_rotate = false;
    kill_timer(1);
    // While this is false OnPoint merely ends the interaction; setting it lets the next call
    // choose the point mode again.
    vi.point_mode_entered = true;
    if (to_idle) {
        mouse_mode = idle_mode;
        current_cursor = cursors[orvex::IDC_NORMAL];
        ui::set_cursor(current_cursor);
        replaced_cursor = current_cursor;
        return;
    }
    replaced_cursor = ui::set_cursor(current_cursor);
}

// Switches a mode on, or back to idle when it is already active, so choosing a ticked menu item
// again turns it off. The test has to come before EndInteraction(true), which overwrites
// mouse_mode.
void OrvexView::SetMode(MouseMode mode, int cursor) {
    if (mouse_mode == mode) {
        EndInteraction(true);
        return;
    }
    EndInteraction(false);
    mouse_mode = mode;
    SetMouseCursor(cursor);
}

// Takes the cursor from the view's table, or loads it when the table has none. A cursor loaded
// here is not added to the table, so it is loaded again next time.
void OrvexView::SetMouseCursor(int cursor) {
    auto it = cursors.find(cursor);
    current_cursor = it != cursors.end() ? it->second : ui::load_cursor(cursor);
    ui::set_cursor(current_cursor);
}

bool OrvexView::field_present() const {
    const OrvexDoc *doc = GetDocument();
    return doc && doc->master.blocks_number() > 0;
}

bool OrvexView::function_present() const {
    const OrvexDoc *doc = GetDocument();
    // field_present() comes first because it also rules out a null document; swapping the operands
    // would dereference one.
    return field_present() && doc->master.user_field_count() > 0;
}

bool OrvexView::current_function_set() const {
    const OrvexDoc *doc = GetDocument();
    return doc && !doc->field_draw.active_function.empty();
}

bool OrvexView::chart_has_polyline() const {
    const OrvexDoc *doc = GetDocument();
    return doc && !doc->field_draw.section_polylines.empty();
}

// Does nothing when no chart is shown. The mouse returns to idle only from the chart's own mode,
// so another mode the user has chosen survives the closing.
void OrvexView::close_chart() {
    ViewInteraction &vi = view_interaction();
    if (!vi.chart_shown)
        return;
    field_chart().Hide();
    vi.chart_shown = false;
    if (mouse_mode == chart_mode)
        mouse_mode = idle_mode;
}

// Connects the menu ids with their handlers and update rules. The rules read the document when
// they run, not when they are installed, so they follow later changes. The lambdas hold this
// view's address, which means the view must still exist whenever one of them runs.
void OrvexView::install_commands() {
    // Shorthand for a rule that only enables or disables; items that also show a tick, or combine
    // several conditions, call on_update directly.
    auto when = [this](int id, bool (OrvexView::*rule)() const) {
        on_update(id, [this, rule](ui::cmd_ui &ui) { ui.enable((this->*rule)()); });
    };
    for (const mode_command &m : mode_commands) {
        on_command(m.id, [this, m] { SetMode(m.mode, m.cursor); });
        // The two shift modes depend on the projection, not on a field: they are enabled only for
        // projection 0, which is the perspective one.
        const bool shift = m.mode == MouseMode::ShiftXY || m.mode == MouseMode::ShiftZ;
        on_update(m.id, [this, m, shift](ui::cmd_ui &ui) {
            const OrvexDoc *doc = GetDocument();
            ui.enable(shift ? doc && doc->view.projection == 0 : field_present());
            ui.set_check(mouse_mode == m.mode);
        });
    }
    for (const standard_view &s : standard_views) {
        on_command(s.id, [this, s] {
            EndInteraction(true);
            if (OrvexDoc *doc = GetDocument()) {
                doc->view.rotate_about(s.degrees, qor::xyzVec<double>(s.x, s.y, s.z), false);
                // The isometric view takes two turns: 30 degrees about x from the table, then 30
                // about y here.
                if (s.id == orvex::ID_VIEW_ISO)
                    doc->view.rotate_about(30, qor::xyzVec<double>(0, 1, 0), true);
            }
        });
        when(s.id, &OrvexView::field_present);
    }
    for (int id : {orvex::ID_VIEW_PERSPECTIVE, orvex::ID_VIEW_ORTHOGRAPHIC}) {
        const bool ortho = id == orvex::ID_VIEW_ORTHOGRAPHIC;
        on_command(id, [this, ortho] {
            EndInteraction(true);
            if (OrvexDoc *doc = GetDocument())
                doc->view.set_projection_mode(ortho);
            invalidate(true);
        });
        on_update(id, [this, ortho](ui::cmd_ui &ui) {
            const OrvexDoc *doc = GetDocument();
            ui.enable(field_present());
            // Projection 0 is perspective and any other value orthographic. For 0 the left side is
            // false, which matches ortho = false and ticks the perspective item.
            ui.set_check(doc && (doc->view.projection != 0) == ortho);
        });
    }

    on_command(ui::ID_EDIT_UNDO, [this] { OnUndo(); });
    on_update(ui::ID_EDIT_UNDO,
              [this](ui::cmd_ui &ui) { ui.enable(undo_available && field_present()); });

    on_command(orvex::ID_EDIT_SELECT, [this] { OnSelect(); });
    on_update(orvex::ID_EDIT_SELECT, [this](ui::cmd_ui &ui) {
        ui.enable(field_present());
        // Relies on the selection modes standing together in MouseMode, from SelectPointer to
        // SelectFreeForm; another mode placed between them would tick this item as well.
        ui.set_check(mouse_mode >= MouseMode::SelectPointer &&
                     mouse_mode <= MouseMode::SelectFreeForm);
    });
    using select_fn = void (*)(qor::selection_master &);
    // The three commands differ only in the function applied to the selection. The first entry
    // spells out its pair type so that the others can be plain braces.
    for (const auto &entry : {std::pair<int, select_fn>{ui::ID_EDIT_SELECT_ALL, qor::select_all},
                              {orvex::ID_EDIT_UNSELECT_ALL, qor::unselect_all},
                              {orvex::ID_EDIT_INVERT_SELECTION, qor::invert_selection}}) {
        // Copied out of the entry because the list it belongs to is gone after the loop, while the
        // handler runs later.
        const int id = entry.first;
        const select_fn fn = entry.second;
        on_command(id, [this, fn] {
            OrvexDoc *doc = GetDocument();
            if (!doc)
                return;
            ui::wait_cursor wait;
            fn(doc->master);
            // The drawing is rebuilt from the changed selection before the repaint, which would
            // otherwise show the old one.
            doc->field_draw.rebuild();
            doc->set_modified_flag(true);
            invalidate(true);
        });
        when(id, &OrvexView::field_present);
    }
    on_command(orvex::ID_EDIT_POINT, [this] { OnPoint(); });
    on_update(orvex::ID_EDIT_POINT, [this](ui::cmd_ui &ui) {
        ui.enable(field_present());
        ui.set_check(mouse_mode == MouseMode::EditPoint);
    });
    on_command(orvex::ID_EDIT_FILTER, [this] { OnFilter(); });
    on_update(orvex::ID_EDIT_FILTER, [this](ui::cmd_ui &ui) {
        ui.enable(function_present() && current_function_set());
        ui.set_check(mouse_mode == MouseMode::FilterTemplate);
    });
    on_command(orvex::ID_EDIT_QUICK_FILTER, [this] { OnQuickFilter(); });
    on_update(orvex::ID_EDIT_QUICK_FILTER,
              [this](ui::cmd_ui &ui) { ui.enable(function_present() && current_function_set()); });

    on_command(orvex::ID_VIEW_SPECTRUM_BAR, [this] {
        ui::wait_cursor wait;
        ViewInteraction &vi = view_interaction();
        if (vi.spectrum_bar_on) {
            vi.spectrum_bar_on = false;
        } else {
            vi.spectrum_bar_on = true;
            // Switching the bar on rebuilds the drawing; switching it off needs just the repaint.
            if (OrvexDoc *doc = GetDocument())
                doc->field_draw.rebuild();
        }
        invalidate(true);
    });
    on_update(orvex::ID_VIEW_SPECTRUM_BAR, [this](ui::cmd_ui &ui) {
        ViewInteraction &vi = view_interaction();
        // This rule also changes state: once no function is left the bar is switched off, so it
        // does not come back by itself when a function appears later.
        if (!function_present())
            vi.spectrum_bar_on = false;
        ui.enable(function_present());
        ui.set_check(vi.spectrum_bar_on);
    });
    on_command(orvex::ID_VIEW_AXES_TRIPOD, [this] {
        if (OrvexDoc *doc = GetDocument())
            doc->field_draw.axes_tripod = !doc->field_draw.axes_tripod;
        invalidate(true);
    });
    on_update(orvex::ID_VIEW_AXES_TRIPOD, [this](ui::cmd_ui &ui) {
        const OrvexDoc *doc = GetDocument();
        ui.set_check(doc && doc->field_draw.axes_tripod);
    });
    on_command(orvex::ID_VIEW_SHOW_BLOCKS, [this] {
        if (OrvexDoc *doc = GetDocument()) {
            doc->field_draw.show_blocks = !doc->field_draw.show_blocks;
            doc->field_draw.rebuild();
        }
        invalidate(true);
    });
    on_update(orvex::ID_VIEW_SHOW_BLOCKS, [this](ui::cmd_ui &ui) {
        const OrvexDoc *doc = GetDocument();
        ui.set_check(doc && doc->field_draw.show_blocks);
    });

    on_command(orvex::ID_VIEW_ZOOM_FIT, [this] {
        EndInteraction(true);
        if (OrvexDoc *doc = GetDocument()) {
            // The view is pushed before the reset, so that the command for the previous view can
            // return to it.
            doc->view.history_push();
            doc->view.reset_view();
        }
        invalidate(true);
    });
    when(orvex::ID_VIEW_ZOOM_FIT, &OrvexView::field_present);
    on_command(orvex::ID_VIEW_PREVIOUS, [this] {
        EndInteraction(true);
        if (OrvexDoc *doc = GetDocument())
            doc->view.history_previous();
        invalidate(true);
    });
    when(orvex::ID_VIEW_PREVIOUS, &OrvexView::field_present);

    on_command(orvex::ID_VIEW_MANUAL, [this] { OnManualViewing(); });
    when(orvex::ID_VIEW_MANUAL, &OrvexView::field_present);
    on_command(orvex::ID_VIEW_MANUAL_VIEW, [this] { OnViewportOptions(); });

    on_command(orvex::ID_OPTIONS_FIELD_VARIABLE, [this] { OnFieldVariable(); });
    when(orvex::ID_OPTIONS_FIELD_VARIABLE, &OrvexView::function_present);
    on_command(orvex::ID_OPTIONS_FASHION, [this] { OnFashion(); });
    on_update(orvex::ID_OPTIONS_FASHION,
              [this](ui::cmd_ui &ui) { ui.enable(function_present() && current_function_set()); });
    on_command(orvex::ID_OPTIONS_VECTORS, [this] { OnVectors(); });
    when(orvex::ID_OPTIONS_VECTORS, &OrvexView::function_present);
    on_command(orvex::ID_OPTIONS_APPEARANCE, [this] {
        EndInteraction(true);
        if (OrvexDoc *doc = GetDocument()) {
            doc->field_draw.edit_appearance();
            doc->field_draw.rebuild();
        }
    });
    when(orvex::ID_OPTIONS_APPEARANCE, &OrvexView::field_present);

    on_command(ID_FAMILIES, [this] {
        EndInteraction(true);
        OrvexDoc *doc = GetDocument();
        if (!doc)
            return;
        dlgFamily &dialog = family_dialog();
        // The dialog object is shared between calls, so its document and view are set anew before
        // it opens.
        dialog.master = &doc->master;
        dialog.view = this;
        if (dialog.do_modal() == ui::IDOK)
            ui::wait_cursor().end();
    });
    for (int id : {ID_CHART_OPTIONS, ID_CHART_OPTIONS_TOO}) {
        on_command(id, [] { chart_options().do_modal(); });
        on_update(id, [this](ui::cmd_ui &ui) {
            // Either a current function or an existing chart polyline is enough to open the
            // options.
            ui.enable((function_present() && current_function_set()) || chart_has_polyline());
        });
    }
    on_update(orvex::ID_TOOLS_CLEAR_CHART,
              [this](ui::cmd_ui &ui) { ui.enable(chart_has_polyline()); });
    on_command(orvex::ID_CHART_EXIT, [this] { close_chart(); });
    on_command(orvex::ID_IMAGE_EXPORT, [this] { OnImageExport(); });
    when(orvex::ID_IMAGE_EXPORT, &OrvexView::field_present);
    on_command(ID_NOT_AVAILABLE, [this] {
        EndInteraction(true);
        qor::message("Not availabe", false);
    });
    for (int id : {orvex::ID_TOOLS_ADD_CHART, orvex::ID_CHART_ADD_FROM_FILE, orvex::ID_CHART_SAVE})
        on_command(id, [] {});
    for (int id : {orvex::ID_TOOLS_ADD_CHART, orvex::ID_CHART_ADD_FROM_FILE})
        on_update(id, [](ui::cmd_ui &ui) { ui.enable(true); });
}

// Restores the copy that filtered() took before the last filter. There is a single level: the flag
// is cleared here, and the command stays disabled until another filter has run.
void OrvexView::OnUndo() {
    EndInteraction(true);
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    ui::wait_cursor wait;
    doc->master.assign(doc->undo_master);
    doc->field_draw.rebuild();
    undo_available = false;
    invalidate(true);
}

void OrvexView::OnSelect() {
    EndInteraction(true);
    dlgEditSelect &dialog = edit_select();
    if (dialog.do_modal() != ui::IDOK) {
        EndInteraction(true);
        return;
    }
    // A shape outside 0 to 3 falls back to 0, the pointer, which keeps the index inside the four
    // rows of select_modes. A shape of 7, for example, selects with the pointer.
    const int shape = dialog.shape >= 0 && dialog.shape <= 3 ? dialog.shape : 0;
    SetMode(select_modes[shape].first, select_modes[shape].second);
}

// Works as a switch. From idle, the first call enters EditPoint and clears the flag; the second
// finds it cleared, marks the document as modified and returns to idle, where EndInteraction sets
// the flag again.
void OrvexView::OnPoint() {
    ViewInteraction &vi = view_interaction();
    if (!vi.point_mode_entered) {
        if (OrvexDoc *doc = GetDocument())
            doc->set_modified_flag(true);
        EndInteraction(true);
        return;
    }
    if (mouse_mode == MouseMode::EditPoint) {
        EndInteraction(true);
    } else {
        EndInteraction(false);
        mouse_mode = MouseMode::EditPoint;
        SetMouseCursor(orvex::IDC_NORMAL);
    }
    // Cleared last, because EndInteraction has just set it in either branch.
    vi.point_mode_entered = false;
}

// The filters' common end: the undo copy first, then the range and lists anew.
void OrvexView::filtered(const std::function<bool(OrvexDoc &, int)> &run) {
    OrvexDoc *doc = GetDocument();
    // k is -1 without a document and negative for an unknown function, so one test covers both.
    const int k = doc ? doc->master.field_index(doc->field_draw.active_function) : -1;
    if (k < 0)
        return;
    ui::wait_cursor wait;
    // The copy has to precede run, which changes the master in place; afterwards there would be
    // nothing left to restore.
    doc->undo_master.assign(doc->master);
    // When run returns false the drawing, the undo flag and the modified mark stay as they were,
    // although undo_master already holds the new copy.
    if (!run(*doc, k))
        return;
    // Tells OnFilter to refill its dialog, since the function's limits may have changed with the
    // filtering.
    doc->field_draw.range_reset = true;
    doc->field_draw.reset();
    doc->field_draw.rebuild();
    undo_available = true;
    invalidate(true);
    doc->set_modified_flag(true);
}

void OrvexView::OnFilter() {
    EndInteraction(true);
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    fieldDraw &fd = doc->field_draw;
    dlgEditFilter &dialog = edit_filter();
    // The dialog keeps the user's entries from one call to the next, and defaults replace them
    // only after a range reset. The default radius is a tenth of half_size: 50 gives 5.
    if (fd.range_reset) {
        dialog.radius = 0.1 * fd.half_size;
        dialog.functionMax = fd.function_max;
        dialog.functionMin = fd.function_min;
        fd.range_reset = false;
    }
    const int result = dialog.do_modal();
    // A third way out besides OK and Cancel: it turns to showing the template and filters nothing.
    // SetMode would switch an active template mode off, hence the test before it.
    if (result == dlgEditFilter::IDC_VIEW_TEMPLATE) {
        if (mouse_mode != MouseMode::FilterTemplate)
            SetMode(MouseMode::FilterTemplate, orvex::IDC_NORMAL);
        return;
    }
    if (result != ui::IDOK) {
        EndInteraction(true);
        return;
    }
    filtered([&](OrvexDoc &d, int k) {
        ui::progress_ctrl bar;
        bar.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::PBS_SMOOTH, ui::rect{200, 300, 500, 320},
                   nullptr, 1);
        bar.set_range32(0, 1000);
        filter_field(d.master, k, dialog, -1, [&bar](std::int64_t done, std::int64_t total) {
            // Scales the progress to the bar's range of 0 to 1000: 250 of 2000 gives 125. A total
            // of 0 shows a full bar and avoids the division. The product is formed in 64 bits and
            // narrowed afterwards.
            bar.set_pos(total > 0 ? int(done * 1000 / total) : 1000);
        });
        return true;
    });
}

void OrvexView::OnQuickFilter() {
    EndInteraction(true);
    OrvexDoc *doc = GetDocument();
    // Without a current function there is nothing to filter.
    if (!doc || doc->field_draw.active_function.empty() ||
        doc->master.field_index(doc->field_draw.active_function) < 0)
        return;
    dlgEditQuickFilter &dialog = edit_quick_filter();
    // Unlike OnFilter, this dialog starts from the current limits each time, so entries from an
    // earlier call are not kept.
    dialog.minValue = doc->field_draw.function_min;
    dialog.maxValue = doc->field_draw.function_max;
    if (dialog.do_modal() != ui::IDOK) {
        EndInteraction(true);
        return;
    }
    filtered([&](OrvexDoc &d, int k) {
        quick_filter(d.master, k, dialog);
        return true;
    });
}

// Lets the user choose the function to draw, then brings the spectrum bar, the palette and the
// drawing into line with it. The chart is closed before the dialog opens and stays closed after a
// cancel.
void OrvexView::OnFieldVariable() {
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    fieldDraw &fd = doc->field_draw;
    dlgOptionsFunction dialog(doc->master, fd.active_function);
    close_chart();
    if (dialog.do_modal() != ui::IDOK)
        return;
    ui::wait_cursor wait;
    fd.reset_extents();
    fd.active_function = dialog.function_name;
    spectrumDraw &bar = spectrum_draw();
    // A newly chosen function brings its own limits to the bar and palette. Choosing the bar's
    // present function again keeps the bar's limits, including those set by hand in OnFashion.
    if (fd.active_function != bar.function_name) {
        const int k = doc->master.field_index(fd.active_function);
        if (k >= 0)
            doc->master.function_limits(k, fd.function_min, fd.function_max);
        bar.minimum = fd.function_min;
        bar.maximum = fd.function_max;
        bar.function_name = fd.active_function;
        // Passing a copy of the current palette keeps its colours while the limits change.
        set_global_palette(copy_global_palette(), fd.function_min, fd.function_max);
    } else {
        set_global_palette(copy_global_palette(), bar.minimum, bar.maximum);
    }
    fd.rebuild();
    doc->function_name = fd.active_function;
    invalidate(true);
}

void OrvexView::OnFashion() {
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    fieldDraw &fd = doc->field_draw;
    spectrumDraw &bar = spectrum_draw();
    const ViewInteraction &vi = view_interaction();
    dlgSpectrunOptions dialog;
    close_chart();
    dialog.palette = copy_global_palette();
    dialog.F_min = bar.minimum;
    dialog.F_max = bar.maximum;
    double lo = 0, hi = 0;
    const int k = doc->master.field_index(fd.active_function);
    // When the limits cannot be had, both are set back to 0, whatever the call may have written
    // into them.
    if (k >= 0 && !doc->master.function_limits(k, lo, hi))
        lo = hi = 0;
    // With the bar hidden and its limits belonging to another function, the dialog proposes the
    // range of the active function's data instead.
    if (!vi.spectrum_bar_on && fd.active_function != bar.function_name) {
        dialog.F_min = lo;
        dialog.F_max = hi;
    }
    dialog.data_minimum = lo;
    dialog.data_maximum = hi;
    if (!vi.spectrum_bar_on && fd.active_function.empty())
        dialog.F_min = dialog.F_max = dialog.data_minimum = dialog.data_maximum = 0;
    dialog.FunctionName = bar.show_function_name;
    dialog.Axes = bar.axes;
    if (dialog.do_modal() != ui::IDOK)
        return;
    // Equal limits are refused as well, such as 5 and 5, but only while the bar is shown; with it
    // hidden the zeros proposed without a function must pass. Nothing has been stored yet, so
    // returning here leaves the bar and palette unchanged.
    if (dialog.F_min >= dialog.F_max && vi.spectrum_bar_on) {
        qor::message(illegal_limits_text(dialog.F_min, dialog.F_max), false);
        return;
    }
    // Without a bar or a function there is nothing for the limits to describe, so just the palette
    // below is taken over.
    if (vi.spectrum_bar_on || !fd.active_function.empty()) {
        bar.minimum = dialog.F_min;
        bar.maximum = dialog.F_max;
        bar.function_name = fd.active_function;
        bar.show_function_name = dialog.FunctionName != 0;
        bar.axes = dialog.Axes != 0;
    }
    bar.palette = dialog.palette;
    // Uses the bar's limits, not the dialog's, because the block above may have been skipped.
    set_global_palette(dialog.palette, bar.minimum, bar.maximum);
    fd.rebuild();
    invalidate(true);
}

void OrvexView::OnVectors() {
    EndInteraction(true);
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    fieldDraw &fd = doc->field_draw;
    dlgVectorsField dialog(*this, doc->master);
    // The scale and arrow size are adjusted in the document itself before the dialog opens, so
    // these two changes remain after a cancel.
    fd.vector_scale = to_precision<double>(fd.vector_scale, 8);
    // Accepts sizes above 0 up to and including 100; 0 or 250 becomes 3.
    if (!(fd.arrow_size > 0 && fd.arrow_size <= 100))
        fd.arrow_size = 3;
    dialog.draw_vectors = fd.draw_vectors;
    dialog.VxFunction = fd.vx_function;
    dialog.VyFunction = fd.vy_function;
    dialog.VzFunction = fd.vz_function;
    dialog.scale = fd.vector_scale;
    dialog.spacing = fd.vector_spacing;
    dialog.along_normal = fd.along_normals;
    dialog.draw_arrows = fd.draw_arrows;
    dialog.arrow_size = fd.arrow_size;
    dialog.colour = fd.vectors_colour;
    vector_sample_cache().key = -1;
    if (dialog.do_modal() != ui::IDOK)
        return;
    ui::wait_cursor wait;
    fd.draw_vectors = dialog.draw_vectors != 0;
    fd.vx_function = dialog.VxFunction;
    fd.vy_function = dialog.VyFunction;
    fd.vz_function = dialog.VzFunction;
    fd.vector_scale = dialog.scale;
    fd.vector_spacing = dialog.spacing;
    fd.along_normals = dialog.along_normal != 0;
    fd.draw_arrows = dialog.draw_arrows != 0;
    fd.arrow_size = dialog.arrow_size;
    if (dialog.colour_changed)
        fd.vectors_colour = dialog.colour;
    invalidate(true);
}

// Opens the rotation, scrolling and view angle pages in one sheet. The pages are declared before
// the sheet, which holds their addresses, so they are destroyed after it.
void OrvexView::OnManualViewing() {
    EndInteraction(true);
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    dlgRotate_Zoom rotate(*this);
    dlgScroll_Zoom scroll(*this);
    dlgViewAngle angle(*this);
    // Must come before the sheet opens, because the cancel branch applies these values to return
    // to the starting view.
    scroll.LoadFromView();
    angle.LoadFromView();
    ui::property_sheet sheet("Manual Viewing", ui::main_window());
    sheet.set_flags(ui::sheet_flags::no_apply_button);
    sheet.add_page(&rotate);
    sheet.add_page(&scroll);
    // The view angle has a meaning only in perspective, which is projection 0.
    if (doc->view.projection == 0)
        sheet.add_page(&angle);
    // Any result other than IDCANCEL counts as acceptance and saves the rotation page's settings.
    if (sheet.do_modal() == ui::IDCANCEL) {
        // What the pages took at the start, the view angle also when its page was absent.
        rotate.ApplyAngles();
        rotate.ApplyShift();
        scroll.Apply();
        angle.Apply();
    } else {
        rotate.SaveSettings();
    }
    invalidate(true);
}

void OrvexView::OnViewportOptions() {
    EndInteraction(true);
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    qor::field_viewing<double> &camera = doc->view;
    dlgViewing dialog(ui::main_window());
    double a = 0, b = 0, g = 0;
    // If the angles cannot be obtained the dialog starts from zeros instead of partly written
    // values.
    if (!camera.get_angles(a, b, g))
        a = b = g = 0;
    dialog.angle_x = to_precision<double>(a, 5);
    dialog.angle_y = to_precision<double>(b, 5);
    dialog.angle_z = to_precision<double>(g, 5);
    // The dialog shows the reciprocal of the camera's scale: an xy_scale of 0.5 appears as zoom 2
    // and goes back as 1 / 2 = 0.5.
    dialog.zoom = to_precision<double>(1 / camera.xy_scale, 8);
    // Elements 12 to 14 hold the translation in OpenGL's column-by-column matrix layout;
    // set_translation writes the edited values back.
    dialog.shift_x = to_precision<double>(camera.matrix[12], 8);
    dialog.shift_y = to_precision<double>(camera.matrix[13], 8);
    dialog.shift_z = to_precision<double>(camera.matrix[14], 8);
    if (dialog.do_modal() != ui::IDOK)
        return;
    camera.rotate_xyz(dialog.angle_x, dialog.angle_y, dialog.angle_z, false);
    camera.set_translation(qor::xyzVec<double>(dialog.shift_x, dialog.shift_y, dialog.shift_z));
    camera.set_zoom(1 / dialog.zoom);
    invalidate(true);
}

void OrvexView::OnImageExport() {
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    std::string path = file_name(doc->get_path_name()) + "_3dview.bmp";
    if (!choose_file_of_types(false, {"Windows Bitmap"}, {"bmp"}, path))
        return;
    ui::dib frame;
    // Headless the buffer holds what was drawn last: draw it first. On screen
    // the view paints once and keeps the frame before its swap.
    if (ui::current_backend() == ui::backend_kind::headless)
        paint();
    // Writing is not attempted when reading fails, and both failures give the same message.
    // Cancelling the file choice above ends the command without one.
    if (!read_pixels(frame, true) || !ui::write_bmp(path, frame))
        qor::message("Cannot write the image to " + path, false);
}
