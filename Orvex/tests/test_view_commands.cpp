// The view's commands run through the frame as the menus send them: modes and
// cursors, the update rules, Undo, the standard views and the history, Image
// Export, Fashion, Field Variable, Vectors, and the spectrum dialogs.
#include "orvex_fixture.h"

#include "orvex/dlg_edit_filter.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/dlg_spectrum_options.h"
#include "orvex/dlg_options_function.h"
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/dlg_scroll_zoom.h"
#include "orvex/dlg_view_angle.h"
#include "orvex/dlg_viewing.h"
#include "orvex/resources.h"
#include "orvex/scene_parts.h"
#include "orvex/spectrum_draw.h"

#include "api/number_text.h"
#include "api/path_utils.h"
#include "daxo/settings.h"
#include "ui/cursor.h"
#include "ui/framework.h"
#include "ui/property_sheet.h"
#include "varnok_test/program_run.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace orvex;
using orvex_test::values_of;
// The undo test runs this command to change the field: it raises the first value of block 1 from
// 10 to 11.
constexpr int add_one = 34004;

// Works on process-wide state: the view interaction record, the spectrum bar record and the
// appearance options. The first two are reset both before and after a test and the third is put
// back, so that limits or modes set by one test do not reach the next.
struct Orvex_Commands : orvex_test::app_fixture {
    // Copied while the fixture is constructed, before SetUp runs, so it holds the options as they
    // were before the test. Fashion and Field Variable write palette limits into the live options.
    dlgOptionsAppearance saved_options = appearance_options();
    void SetUp() override {
        app_fixture::SetUp();
        view_interaction() = ViewInteraction();
        spectrum_draw() = spectrumDraw();
        // Gives two blocks of six nodes with "Cp" 0 to 5 and 10 to 15, hence the range 0 to 15
        // that the tests below expect. If the file does not open, this fatal check keeps the test
        // body from running.
        ASSERT_TRUE(doc->on_open_document(grid("one.xyz", {0, 10})));
        doc->set_path_name(home / "one.xyz", true);
        // Cleared so that a later is_modified check speaks of the command under test and not of
        // the set-up.
        doc->set_modified_flag(false);
        // The name has to be set before rebuild so that the rebuilt field draw is made for "Cp".
        doc->field_draw.active_function = "Cp";
        doc->field_draw.rebuild();
    }
    void TearDown() override {
        appearance_options() = saved_options;
        view_interaction() = ViewInteraction();
        spectrum_draw() = spectrumDraw();
    }
    void run(int id) { frame().user_command(id); }
    // Asks for the command's state through the frame, so the result comes from the update rule and
    // not from a flag read directly.
    bool checked(int id) { return ui::query_command_state(frame(), id).checked(); }
};

TEST_F(Orvex_Commands, a_mode_chosen_twice_returns_to_idle_and_another_switches_at_once) {
    run(ID_VIEW_ROTATE);
    EXPECT_EQ(view->mouse_mode, MouseMode::Rotate);
    EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_ROTATE));
    EXPECT_TRUE(checked(ID_VIEW_ROTATE));
    // The same command again leaves the mode: the handler has to compare the wanted mode with the
    // current one before it sets anything.
    run(ID_VIEW_ROTATE);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
    EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_NORMAL));

    // A mode other than idle is entered first, so the Scroll command below has to switch from one
    // mode straight to another.
    run(ID_VIEW_ZOOM);
    // A drag left the pointer hidden twice and confined, and the model spinning.
    const ui::rect small{10, 10, 20, 20};
    // These lines imitate what an interrupted drag leaves behind: a confined cursor, a display
    // count lowered by two, the spin flag and a running timer. The mode change has to clear each
    // of them.
    ui::clip_cursor(&small);
    ui::show_cursor(false);
    ui::show_cursor(false);
    view_interaction().auto_rotate = true;
    view->set_timer(1, 50);
    run(ID_VIEW_SCROLL);
    EXPECT_EQ(view->mouse_mode, MouseMode::Scroll);
    EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_SCROLL));
    EXPECT_FALSE(view_interaction().auto_rotate);
    // kill_timer returns false when no timer with that number is running, so the call doubles as
    // the check that the spin's timer has gone.
    EXPECT_FALSE(view->kill_timer(1)) << "the spin's timer was stopped";
    ui::rect clip;
    // An unconfined cursor may be reported either as no clip or as a clip of the whole screen;
    // both are accepted.
    if (ui::get_clip_cursor(clip)) {
        EXPECT_EQ(clip, (ui::rect{0, 0, ui::screen_size().cx, ui::screen_size().cy}));
    }
    // show_cursor returns the count after its own change. A result of 1 means that the two hides
    // had been balanced back to 0; a single show in the handler would have left -1 and given 0
    // here.
    EXPECT_EQ(ui::show_cursor(true), 1) << "the display count was 0";
    // Takes back the increment made by the check above.
    ui::show_cursor(false);
    // The flag is true outside the point mode and false inside it, as the point test below shows;
    // a mode change must leave it true.
    EXPECT_TRUE(view_interaction().point_mode_entered);
}

// Select is modal, so each reply is queued before the command that opens it. The radio chosen in
// the dialog decides the mouse mode, and the two outline shapes, line and free form, share one
// cursor.
TEST_F(Orvex_Commands, select_enters_its_shape_and_point_toggles_the_point_mode) {
    const struct {
        int radio;
        MouseMode mode;
        int cursor;
    } shapes[] = {{1055, MouseMode::SelectLine, IDC_LINE},
                  {1056, MouseMode::SelectRectangle, IDC_ZOOM_RECT},
                  {1057, MouseMode::SelectFreeForm, IDC_LINE},
                  {1054, MouseMode::SelectPointer, IDC_NORMAL}};
    for (const auto &s : shapes) {
        script->dialog("Select").click(s.radio).ok();
        run(ID_EDIT_SELECT);
        EXPECT_EQ(view->mouse_mode, s.mode) << s.radio;
        EXPECT_EQ(view->current_cursor, ui::load_cursor(s.cursor));
        EXPECT_TRUE(checked(ID_EDIT_SELECT));
    }
    // The loop ends in SelectPointer, so a cancelled dialog is seen to drop an active selection
    // mode and not merely to leave idle unchanged.
    script->dialog("Select").cancel();
    run(ID_EDIT_SELECT);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);

    run(ID_EDIT_POINT);
    EXPECT_EQ(view->mouse_mode, MouseMode::EditPoint);
    EXPECT_FALSE(view_interaction().point_mode_entered);
    EXPECT_TRUE(checked(ID_EDIT_POINT));
    // Again while in it: the edit counts, the mode ends.
    run(ID_EDIT_POINT);
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
    EXPECT_TRUE(view_interaction().point_mode_entered);
}

// The closed document comes second in the loop because closing is not undone. Rotate then serves
// as the contrast: it follows the blocks, while the shift commands follow the projection value,
// where 0 is perspective and 1 orthographic.
TEST_F(Orvex_Commands, update_rules_follow_the_field_the_functions_and_the_projection) {
    // Shift XY and Z: the projection alone, even without blocks.
    for (bool with_blocks : {true, false}) {
        if (!with_blocks)
            doc->OnFileClose();
        SCOPED_TRACE(with_blocks);
        doc->view.projection = 0;
        EXPECT_TRUE(enabled(ID_VIEW_SHIFT_XY));
        EXPECT_TRUE(enabled(ID_VIEW_SHIFT_Z));
        EXPECT_EQ(enabled(ID_VIEW_ROTATE), with_blocks);
        doc->view.projection = 1;
        EXPECT_FALSE(enabled(ID_VIEW_SHIFT_XY));
        EXPECT_FALSE(enabled(ID_VIEW_SHIFT_Z));
    }
    // Nothing to do, always enabled; 32823 tells so.
    EXPECT_TRUE(enabled(ID_TOOLS_ADD_CHART));
    script->answer(ui::IDOK, "Not availabe");
    run(32823);
    EXPECT_EQ(script.messages(), std::vector<std::string>{"Not availabe"});
}

// The bar is turned on while "Cp" exists, then its field is erased. Afterwards the queries must
// report the command as disabled and unchecked, and the flag itself must be false, not just hidden
// by the menu state.
TEST_F(Orvex_Commands, the_spectrum_bar_is_switched_off_once_no_user_function_is_left) {
    run(ID_VIEW_SPECTRUM_BAR);
    EXPECT_TRUE(view_interaction().spectrum_bar_on);
    EXPECT_TRUE(checked(ID_VIEW_SPECTRUM_BAR));
    doc->master.erase_field(doc->master.field_index("Cp"));
    EXPECT_FALSE(enabled(ID_VIEW_SPECTRUM_BAR));
    EXPECT_FALSE(checked(ID_VIEW_SPECTRUM_BAR));
    EXPECT_FALSE(view_interaction().spectrum_bar_on);
}

// Mended: with no current function Quick Filter is disabled and does nothing.
TEST_F(Orvex_Commands, mended_quick_filter_needs_a_current_function) {
    EXPECT_TRUE(enabled(ID_EDIT_QUICK_FILTER));
    // Only the name is cleared; the field stays in the document. The rule therefore depends on the
    // current function and not on whether functions exist.
    doc->field_draw.active_function.clear();
    EXPECT_FALSE(enabled(ID_EDIT_QUICK_FILTER));
    // Called directly, past the menu's enabled check, to show that the handler itself returns
    // early without a current function.
    view->OnQuickFilter();
    EXPECT_TRUE(script.shown().empty()) << "no dialog, no filter";
}

TEST_F(Orvex_Commands, filter_presets_its_record_and_view_template_enters_the_preview) {
    // While this flag is set, opening the dialog fills its record from the data. The opening uses
    // the flag up, and a filter that was carried out sets it again.
    doc->field_draw.range_reset = true;
    script->dialog("Field Filtering").click(dlgEditFilter::IDC_VIEW_TEMPLATE);
    run(ID_EDIT_FILTER);
    EXPECT_EQ(edit_filter().radius, 0.1 * doc->field_draw.half_size);
    // The limits span both blocks: the smallest value, 0, is in block 0 and the largest, 15, in
    // block 1.
    EXPECT_EQ(edit_filter().functionMin, 0);
    EXPECT_EQ(edit_filter().functionMax, 15);
    EXPECT_FALSE(doc->field_draw.range_reset);
    EXPECT_EQ(view->mouse_mode, MouseMode::FilterTemplate);
    EXPECT_TRUE(checked(ID_EDIT_FILTER));
    // OK filters: the undo copy, the next opening presets again, the document
    // is modified.
    script->dialog("Field Filtering").ok();
    run(ID_EDIT_FILTER);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(doc->is_modified());
    EXPECT_TRUE(undo_available);
    EXPECT_TRUE(doc->field_draw.range_reset);
}

// Undo holds one step. It is disabled while there is no copy, enabled by a change, and disabled
// again once the copy has been put back.
TEST_F(Orvex_Commands, undo_restores_every_function_and_is_disabled_right_after) {
    EXPECT_FALSE(enabled(ui::ID_EDIT_UNDO));
    run(add_one);
    EXPECT_TRUE(enabled(ui::ID_EDIT_UNDO));
    EXPECT_EQ(values_of(doc->master, 1).front(), 11);
    // Cleared between the change and Undo; otherwise the flag set by the change would hide whether
    // Undo marks the document itself.
    doc->set_modified_flag(false);
    run(ui::ID_EDIT_UNDO);
    // Both blocks are read back, since the copy has to cover the whole document and not one block.
    // Block 1 goes from 11 back to 10.
    EXPECT_EQ(values_of(doc->master, 0), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(values_of(doc->master, 1).front(), 10);
    EXPECT_FALSE(doc->is_modified());
    EXPECT_FALSE(enabled(ui::ID_EDIT_UNDO));
}

TEST_F(Orvex_Commands, standard_views_zoom_fit_and_previous_move_the_camera) {
    using cam = qor::field_viewing<double>;
    // Each standard view is one turn in degrees about a model axis: Front is 0 about y and Top is
    // 90 about x.
    const struct {
        int id;
        double degrees, x, y, z;
    } views[] = {{ID_VIEW_FRONT, 0, 0, 1, 0}, {ID_VIEW_BACK, 180, 0, 1, 0},
                 {ID_VIEW_TOP, 90, 1, 0, 0},  {ID_VIEW_BOTTOM, -90, 1, 0, 0},
                 {ID_VIEW_LEFT, 90, 0, 1, 0}, {ID_VIEW_RIGHT, -90, 0, 1, 0}};
    for (const auto &v : views) {
        // Turns the camera away first, so that a command which did nothing would be noticed, for
        // Front as well.
        doc->view.rotate_about(17, qor::xyzVec<double>(1, 1, 0), true); // some turn before
        cam expected = doc->view;
        // The expected camera is a copy of the same turned camera and takes the same call as the
        // command should. The elements are compared with exact equality, so another sequence of
        // turns, though mathematically equal, could fail on rounding.
        expected.rotate_about(v.degrees, qor::xyzVec<double>(v.x, v.y, v.z), false);
        run(v.id);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(doc->view.matrix[i], expected.matrix[i]) << v.id << " " << i;
    }
    // Two turns in a fixed order: 30 degrees about x with the last argument false, then 30 about y
    // added to it. Rotations do not commute, so swapping them gives another matrix.
    cam iso = doc->view;
    iso.rotate_about(30, qor::xyzVec<double>(1, 0, 0), false);
    iso.rotate_about(30, qor::xyzVec<double>(0, 1, 0), true);
    run(ID_VIEW_ISO);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(doc->view.matrix[i], iso.matrix[i]) << i;

    // Zoom Fit keeps the view in the history; Previous brings it back.
    doc->view.xy_scale = 2.5;
    doc->view.x_scroll = 7;
    // The history index is static, shared by the cameras of this type, so the test compares with
    // the value before the command and not with a fixed number.
    const int before = cam::history_index();
    run(ID_VIEW_ZOOM_FIT);
    EXPECT_EQ(cam::history_index(), before + 1);
    EXPECT_EQ(doc->view.xy_scale, 1);
    EXPECT_EQ(doc->view.x_scroll, 0);
    // The scale 2.5 and the scroll 7 were written directly into the camera. They come back only if
    // Zoom Fit stored the view before it changed it.
    run(ID_VIEW_PREVIOUS);
    EXPECT_EQ(doc->view.xy_scale, 2.5);
    EXPECT_EQ(doc->view.x_scroll, 7);
    // The projections.
    run(ID_VIEW_PERSPECTIVE);
    EXPECT_EQ(doc->view.projection, 0);
    EXPECT_TRUE(checked(ID_VIEW_PERSPECTIVE));
    run(ID_VIEW_ORTHOGRAPHIC);
    EXPECT_EQ(doc->view.projection, 1);
}

// Reads four bytes in the host's byte order, which matches the bitmap's fields on a little-endian
// machine. memcpy is used because offsets such as 2 and 10 are not aligned for a 32-bit read. The
// caller makes sure that at + 4 stays within the string.
std::uint32_t u32(const std::string &s, size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

TEST_F(Orvex_Commands, image_export_writes_padded_rows_and_mended_an_unwritable_path_is_shown) {
    // An odd width makes the padding visible: 101 pixels of 3 bytes are 303 bytes, and a row is
    // filled up to a multiple of 4, so 304. With 37 rows the pixels take 11248 bytes and the file
    // 11302.
    view->place({0, 0, 101, 37});
    const std::string target = home / "shot.bmp";
    script->file({target});
    run(ID_IMAGE_EXPORT);
    // Fatal, because the next line takes the first element of the list.
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().front().file_name, "one_3dview.bmp");
    const std::string bytes = varnok_test::read_file(target);
    // The header must be complete before fields are read from it; the last one read starts at byte
    // 34.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(u32(bytes, 2), 54u + 304u * 37u);
    EXPECT_EQ(u32(bytes, 10), 54u);
    EXPECT_EQ(u32(bytes, 18), 101u);
    EXPECT_EQ(u32(bytes, 22), 37u);
    EXPECT_EQ(u32(bytes, 34), 304u * 37u);
    EXPECT_EQ(bytes.size(), 54u + 304u * 37u);

    script->clear_shown();
    // The folder does not exist, so the file cannot be created. The message has to name the full
    // path, and nothing may appear on the disk.
    const std::string bad = home / "no such folder/shot.bmp";
    script->file({bad});
    script->answer(ui::IDOK);
    run(ID_IMAGE_EXPORT);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_NE(script.messages()[0].find(bad), std::string::npos) << script.messages()[0];
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(Orvex_Commands, fashion_refuses_illegal_limits_only_while_the_bar_is_on) {
    spectrumDraw &bar = spectrum_draw();
    // Limits that differ from those typed in the dialog, so that a refused entry shows as an
    // unchanged bar.
    bar.minimum = 0;
    bar.maximum = 15;
    bar.function_name = "Cp";
    view_interaction().spectrum_bar_on = true;
    script->dialog("Fashion")
        .set(dlgSpectrunOptions::IDC_F_MIN, "1")
        .set(dlgSpectrunOptions::IDC_F_MAX, "1")
        .ok();
    // The reply is for the message box raised after the dialog's OK; it has to be queued before
    // the command runs.
    script->answer(ui::IDOK);
    run(ID_OPTIONS_FASHION);
    EXPECT_EQ(script.messages(),
              std::vector<std::string>{"Function limits are illegal!\nF_min=1\nF_max=1"});
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 15);

    // Off: the same limits are taken, and the palette of the dialog too.
    view_interaction().spectrum_bar_on = false;
    script->clear_shown();
    script->dialog("Fashion")
        .set(dlgSpectrunOptions::IDC_F_MIN, "0.1")
        .set(dlgSpectrunOptions::IDC_F_MAX, "0.1")
        .check(dlgSpectrunOptions::IDC_AXES, 0)
        .ok();
    run(ID_OPTIONS_FASHION);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(bar.minimum, 0.1);
    EXPECT_EQ(bar.maximum, 0.1);
    EXPECT_FALSE(bar.axes);
    EXPECT_EQ(appearance_options().palette.minimum, 0.1);
    EXPECT_EQ(bar.palette.entries.size(), copy_global_palette().entries.size());
    // The text uses enough digits to tell the doubles apart without noise: 0.1 stays "0.1" and 1/3
    // gets sixteen digits.
    EXPECT_EQ(illegal_limits_text(0.1, 1.0 / 3),
              "Function limits are illegal!\nF_min=0.1\nF_max=0.3333333333333333");
}

TEST_F(Orvex_Commands, field_variable_resets_the_range_and_takes_limits_for_a_new_name) {
    // A chart is pretended to be on, so that choosing a field is seen to close it and to leave the
    // chart mode.
    view_interaction().chart_shown = true;
    view->mouse_mode = MouseMode::Chart;
    // Without a current name, "Cp" counts as a new one, which is the case where the limits are
    // taken from the data, 0 to 15.
    doc->field_draw.active_function.clear();
    doc->field_draw.rebuild();
    script->dialog("Field Variable")
        .click(dlgOptionsFunction::IDC_FIELD)
        .select(dlgOptionsFunction::IDC_FUNCTION, "Cp")
        .ok();
    run(ID_OPTIONS_FIELD_VARIABLE);
    EXPECT_FALSE(view_interaction().chart_shown);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
    EXPECT_EQ(doc->field_draw.active_function, "Cp");
    EXPECT_EQ(doc->function_name, "Cp");
    const spectrumDraw &bar = spectrum_draw();
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 15);
    EXPECT_EQ(appearance_options().palette.maximum, 15);

    // The same name keeps the bar's limits.
    spectrum_draw().minimum = 2;
    spectrum_draw().maximum = 3;
    script->dialog("Field Variable").ok();
    run(ID_OPTIONS_FIELD_VARIABLE);
    EXPECT_EQ(bar.minimum, 2);
    EXPECT_EQ(appearance_options().palette.minimum, 2);
    EXPECT_EQ(appearance_options().palette.maximum, 3);
}

// The size is checked when the command runs and not on OK, so the dialog is cancelled here and the
// mended value 3 remains. The key is set to 4 beforehand to see it turn to -1.
TEST_F(Orvex_Commands, vectors_mend_the_arrow_size_and_forget_the_samples_whatever_the_result) {
    for (double size : {0.0, -1.0, 100.5}) {
        doc->field_draw.arrow_size = size;
        vector_sample_cache().key = 4;
        script->dialog("Vectors").cancel();
        run(ID_OPTIONS_VECTORS);
        EXPECT_EQ(doc->field_draw.arrow_size, 3) << size;
        EXPECT_EQ(vector_sample_cache().key, -1);
    }
    // 100 is the upper end of the accepted sizes and is kept, while 100.5 above was replaced by 3.
    doc->field_draw.arrow_size = 100;
    script->dialog("Vectors").ok();
    run(ID_OPTIONS_VECTORS);
    EXPECT_EQ(doc->field_draw.arrow_size, 100);
}

TEST_F(Orvex_Commands, fashion_controls_follow_the_data_and_the_switches) {
    dlgSpectrunOptions d;
    // Equal data limits stand for a field without a range; the five controls checked below are
    // then disabled.
    d.data_minimum = d.data_maximum = 0;
    // The step given to then runs while the dialog is open, the time when the states of its
    // controls can be asked. The dialog object is captured by reference and so must outlive
    // do_modal.
    script->dialog("Fashion")
        .then([&](ui::window &) {
            for (int id : {1166, 1167, 1165, 1168, 1169})
                EXPECT_FALSE(d.is_item_enabled(id)) << id;
            EXPECT_TRUE(d.is_item_visible(1234));
            EXPECT_FALSE(d.is_item_visible(1235));
            EXPECT_FALSE(d.is_item_visible(1236));
        })
        .cancel();
    d.do_modal();

    // The same object is opened a second time with a real range, so the states have to be worked
    // out anew at each opening.
    d.data_minimum = -2;
    d.data_maximum = 9;
    script->dialog("Fashion")
        .then([&](ui::window &) {
            for (int id : {1166, 1167, 1165, 1168, 1169})
                EXPECT_TRUE(d.is_item_enabled(id)) << id;
        })
        .click(dlgSpectrunOptions::IDC_RESTORE_LIMITS)
        .then([&](ui::window &) {
            EXPECT_TRUE(d.is_item_visible(1235));
            EXPECT_FALSE(d.is_item_visible(1234));
            EXPECT_TRUE(d.is_item_visible(1236));
        })
        .ok();
    // Fatal, because the members checked next hold the dialog's choices only after OK.
    ASSERT_EQ(d.do_modal(), ui::IDOK);
    // Restore Limits put the data's own limits, -2 and 9, into the fields, and OK carried them
    // over to the members.
    EXPECT_EQ(d.F_min, -2);
    EXPECT_EQ(d.F_max, 9);
    EXPECT_EQ(d.Axes, 1);
    EXPECT_EQ(d.FunctionName, 1);
}

TEST_F(Orvex_Commands, set_palette_reads_the_chosen_file_and_keeps_its_folder) {
    const std::string lut = home / "three.lut";
    // A small palette: a name with the count 3, then one row of red, green and blue per entry. The
    // middle row is the green one checked below.
    varnok_test::write_file(lut, "three 3\n1 0 0\n0 1 0\n0 0 1\n");
    script->file({lut});
    dlgSpectrumList list;
    ASSERT_EQ(list.do_modal(), ui::IDOK);
    ASSERT_EQ(list.palette.entries.size(), 3u);
    EXPECT_EQ(list.palette.entries[1].green, 1);
    const auto &shown = script.shown().front();
    // The file dialog opens in the program's folder with the pattern as its name. After a choice,
    // the folder of the chosen file is stored under the settings key read on the next line.
    EXPECT_EQ(shown.folder + "/" + shown.file_name, std::string(module_folder()) + "*.lut");
    EXPECT_EQ(qor::reg_get_string("Spectrum", "SpectrumList", ""), file_dir(lut));

    // A file that is no palette: the rainbow, still OK.
    varnok_test::write_file(home / "bad.lut", "not a palette\n");
    script->file({home / "bad.lut"});
    // The same object still holds three entries from the first run, so the 128 of the rainbow show
    // that a failed read replaces the old palette.
    ASSERT_EQ(list.do_modal(), ui::IDOK);
    EXPECT_EQ(list.palette.entries.size(), 128u);
    EXPECT_EQ(list.palette.name, "rainbow.lut");

    // Cancelled from the Fashion dialog: its palette stays.
    dlgSpectrunOptions fashion;
    // One entry is a size that neither the rainbow nor the file above has, so any replacement
    // would show.
    fashion.palette.entries = {{0.5, 0.5, 0.5, 1}};
    script->dialog("Fashion").click(dlgSpectrunOptions::IDC_PALETTE).ok();
    // The file dialog opens from inside Fashion, so its reply must be queued before the outer
    // do_modal starts.
    script->file_cancel();
    ASSERT_EQ(fashion.do_modal(), ui::IDOK);
    EXPECT_EQ(fashion.palette.entries.size(), 1u);
    EXPECT_EQ(fashion.palette_chosen, 0);
}

// The dialog works on the live camera, so Cancel has to write back what was there at the opening.
// The test changes the camera from within the open dialog and then cancels, in both projections.
TEST_F(Orvex_Commands, manual_viewing_shows_the_angle_page_in_perspective_and_cancel_restores) {
    for (int projection : {1, 0}) {
        SCOPED_TRACE(projection);
        doc->view.projection = projection;
        doc->view.xy_scale = 2;
        doc->view.y_angle_of_view = 30;
        // A copy of the sixteen elements; a pointer to the camera's own array would follow the
        // changes made below.
        const auto matrix = std::vector<double>(doc->view.matrix, doc->view.matrix + 16);
        int pages = 0;
        script->dialog("Manual Viewing")
            .then([&](ui::window &w) {
                // The cast to a reference throws if the dialog is not a property sheet, so a wrong
                // type cannot pass as zero pages.
                pages = dynamic_cast<ui::property_sheet &>(w).get_page_count();
                // What the pages would do to the camera.
                doc->view.rotate_about(40, qor::xyzVec<double>(0, 0, 1), true);
                doc->view.matrix[12] += 3;
                doc->view.xy_scale = 5;
                doc->view.y_angle_of_view = 50;
            })
            .cancel();
        run(ID_VIEW_MANUAL);
        // Orthographic has two pages; perspective adds the one for the angle of view.
        EXPECT_EQ(pages, projection ? 2 : 3);
        for (int i = 0; i < 16; ++i) // the translation as the page took it, to 5 digits
            EXPECT_EQ(doc->view.matrix[i], i >= 12 && i < 15
                                               ? to_precision<double>(matrix[size_t(i)], 5)
                                               : matrix[size_t(i)])
                << i;
        EXPECT_EQ(doc->view.xy_scale, 2);
        EXPECT_EQ(doc->view.y_angle_of_view, 30) << "also without its page";
    }
}

// The dialog's zoom is the reciprocal of the camera's scale: 4 is shown as 0.25, and 0.5 typed in
// gives a scale of 2.
TEST_F(Orvex_Commands, viewport_options_show_the_camera_and_apply_it) {
    doc->view.rotate_xyz(10, 20, 30, false);
    doc->view.xy_scale = 4;
    dlgViewing *shown = nullptr;
    script->dialog("Viewport Options")
        .then([&](ui::window &w) {
            shown = dynamic_cast<dlgViewing *>(&w);
            ASSERT_NE(shown, nullptr);
            // The angles are worked back from the rotation matrix, so they are compared with a
            // tolerance.
            EXPECT_NEAR(shown->angle_x, 10, 1e-3);
            EXPECT_NEAR(shown->angle_y, 20, 1e-3);
            EXPECT_NEAR(shown->angle_z, 30, 1e-3);
            EXPECT_EQ(shown->zoom, 0.25);
        })
        .set(dlgViewing::IDC_ANGLE_X, "0")
        .set(dlgViewing::IDC_ANGLE_Y, "90")
        .set(dlgViewing::IDC_ANGLE_Z, "0")
        .set(dlgViewing::IDC_ZOOM, "0.5")
        .ok();
    run(ID_VIEW_MANUAL_VIEW);
    // The expected camera is copied after the command, then set to the typed angles with the last
    // argument false. The loop compares elements 0 to 11 and leaves the translation out.
    qor::field_viewing<double> expected = doc->view;
    expected.rotate_xyz(0, 90, 0, false);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(doc->view.matrix[i], expected.matrix[i]) << i;
    EXPECT_EQ(doc->view.xy_scale, 2);
}

} // namespace
