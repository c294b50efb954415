// The view's road of a 3-D operation with the test records, and the backdrop.
#include "orvex_fixture.h"

#include "orvex/backdrop.h"
#include "orvex/dlg_field_chart.h"
#include "orvex/dlg_options_chart.h"
#include "orvex/field_draw.h"

#include "api/image.h"
#include "daxo/plug3dapi.h"
#include "ui/clipboard.h"
#include "ui/command.h"
#include "ui/cursor.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using orvex_test::values_of;

// The test module's records.
constexpr int dress_init = 34001, add_one = 34004, throw_index = 34006, throw_bad_alloc = 34007,
              change_then_throw = 34008, name_field = 34009, grow = 34010, leave_image = 34011,
              change_image = 34012, drop_image = 34013, never_enabled = 34015;

// Every test starts from a document read from a small grid whose values are 0 to 5. The modified
// flag is cleared last, after opening and naming, so that a flag found set later comes from what
// the test ran.
struct Orvex_View : orvex_test::app_fixture {
    void SetUp() override {
        app_fixture::SetUp();
        ASSERT_TRUE(doc->on_open_document(grid("one.xyz", {0})));
        doc->set_path_name(home / "one.xyz", true);
        doc->set_modified_flag(false);
    }
    // The command enters at the frame, as a user's would, so the road from there to the view is
    // tested along with the operation itself.
    void run(int id) { frame().user_command(id); }
};

TEST_F(Orvex_View, construction_registers_the_format_and_the_cursors) {
    // Registering the same name again gives the same number, which makes this comparison possible.
    // The check against 0 is needed besides, since two failed registrations would be equal too.
    EXPECT_EQ(view->clipboard_format, ui::register_clipboard_format("QOR_GEO_FORMAT"));
    EXPECT_NE(view->clipboard_format, 0u);
    EXPECT_EQ(view->mouse_mode, OrvexView::idle_mode);
    for (int id : {140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 195, 226})
        EXPECT_TRUE(view->cursors.at(id).valid()) << id;
    EXPECT_EQ(view->current_cursor, ui::load_cursor(150));
    EXPECT_EQ(view->default_cursor, ui::load_cursor(150));
    // The two chart dialogs are reached through functions, so the links between them and to this
    // view are checked here before other tests rely on them.
    EXPECT_EQ(chart_options().view, view);
    EXPECT_EQ(field_chart().optionsDialog, &chart_options());
}

TEST_F(Orvex_View, the_view_claims_each_record_and_asks_its_enable_test) {
    // The record at index i has the command 34000 + i. With 16 records the last is 34015, the one
    // whose enable test refuses, and 34016 is the first number past the table.
    const int n = qor::get_3zari()->count;
    ASSERT_EQ(n, 16);
    EXPECT_TRUE(enabled(add_one));
    EXPECT_TRUE(enabled(dress_init));
    EXPECT_FALSE(enabled(never_enabled));
    // Past the table nothing is claimed: no handler, so disabled, and nothing runs.
    ui::handler_info info;
    EXPECT_FALSE(frame().on_cmd_msg(34000 + n, ui::CN_COMMAND, nullptr, &info));
    EXPECT_FALSE(enabled(34000 + n));
}

TEST_F(Orvex_View, an_operation_changes_the_field_with_an_undo_copy_and_keeps_the_camera) {
    // A mark no refit is expected to produce: if it is still there after the operation, the camera
    // was left alone.
    doc->view.matrix[12] = 42;
    run(add_one);
    EXPECT_EQ(values_of(doc->master, 0), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // The undo copy holds the values from before the call, while the document's own field has gone
    // up by one.
    EXPECT_EQ(values_of(doc->undo_master, 0), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(undo_available);
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(doc->view.matrix[12], 42) << "values only: the camera stays";
    EXPECT_TRUE(ui::main_window()->enabled());
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(Orvex_View, a_geometry_change_empties_the_chart_and_refits) {
    // Polylines, a chart function and an open chart window are put in place first, so that there
    // is something for the geometry change to clear.
    doc->field_draw.section_polylines.resize(2);
    view->chart_function = "Cp";
    field_chart().Show(view);
    doc->view.matrix[12] = 42;
    run(grow);
    EXPECT_TRUE(doc->field_draw.section_polylines.empty());
    EXPECT_TRUE(view->chart_function.empty());
    EXPECT_FALSE(field_chart().IsShown());
    EXPECT_EQ(doc->view.model_radius, 2) << "the doubled block";
    // The planted 42 is gone, which shows that the camera was fitted anew to the larger block.
    EXPECT_EQ(doc->view.matrix[12], -2);
    // The chart loses its function, but the function on display is kept.
    EXPECT_EQ(doc->field_draw.active_function, "Cp");
    EXPECT_EQ(doc->function_name, "Cp");
}

TEST_F(Orvex_View, a_path_the_operation_sets_becomes_the_documents) {
    run(name_field);
    // The operation appends to the path the document had, and the result becomes both the
    // document's path and the newest recent file.
    const std::string named = home / "one.xyz.named.xyz";
    EXPECT_EQ(doc->get_path_name(), named);
    EXPECT_EQ(app.recent_files().front(), named);
    // Taking a new name is not a save, so the document still counts as modified.
    EXPECT_TRUE(doc->is_modified());
}

// Mended: an error of the core's family or any other exception is shown, the
// main window is enabled again, the field is shown as the action left it and
// Undo is offered; the undo copy is the field before the call.
TEST_F(Orvex_View, mended_a_failing_operation_is_shown_and_its_field_can_be_undone) {
    // The values tell when the operation failed: the first two throw before touching the field,
    // the third adds one to each value and then throws, so 1 to 6 remain.
    const struct {
        int id;
        const char* message;
        std::vector<double> values; // after the failure
    } cases[] = {
        {throw_index, "Index error! in ops.cpp, line 643", {0, 1, 2, 3, 4, 5}},
        {throw_bad_alloc, "std::bad_alloc", {0, 1, 2, 3, 4, 5}},
        {change_then_throw, "Value error in ops.cpp, line 77", {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Reading the file again brings back 0 to 5, so a case does not build on the field or the
        // undo copy of the one before.
        ASSERT_TRUE(doc->on_open_document(home / "one.xyz"));
        doc->set_modified_flag(false);
        undo_available = false;
        script->clear_shown();
        // The answer is laid ready before the command runs, because the message comes up while the
        // command is still under way.
        script->answer(ui::IDOK, c.message);
        run(c.id);
        EXPECT_TRUE(ui::main_window()->enabled());
        EXPECT_EQ(values_of(doc->master, 0), c.values);
        EXPECT_EQ(values_of(doc->undo_master, 0), (std::vector<double>{0, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(undo_available);
        // Undo is offered after a failure, yet the modified flag stays clear, even in the case
        // that changed the values.
        EXPECT_FALSE(doc->is_modified());
        EXPECT_EQ(doc->field_draw.list_count, 1) << "the display rebuilt";
    }
    // The program goes on.
    run(add_one);
    // The last failing case left 1 to 6, so one more addition makes the first value 2.
    EXPECT_EQ(values_of(doc->master, 0).front(), 2);
}

// Bytes c + 3j + 3wi of the 3 x 2 image 0 .. 5 through the global palette over 0 .. 5.
std::vector<unsigned char> expected_backdrop(float first) {
    // A copy, so that setting the range below does not disturb the palette the program draws with.
    palette p = copy_global_palette();
    const float v[6] = {first, 1, 2, 3, 4, 5};
    // The other five values start at 1, so the lower end is the smaller of 1 and the first value.
    // With 0 the range is 0 to 5; with 2.5 it becomes 1 to 5, and the colours of unchanged values
    // can shift too.
    p.set_range(std::min(first, 1.0f), 5);
    std::vector<unsigned char> out;
    for (float value : v) {
        RGBA c;
        p.color_at(value, c);
        // Red, green and blue of one value follow one another, cut down and not rounded: a channel
        // of 0.5 gives 127.5 and is stored as 127.
        for (double channel : {c.red, c.green, c.blue})
            out.push_back(static_cast<unsigned char>(std::trunc(255 * channel)));
    }
    return out;
}

TEST_F(Orvex_View, mended_the_backdrop_follows_the_image_also_when_it_changes_in_place) {
    backdrop_state& b = backdrop();
    run(leave_image);
    // The size is settled before the raw read below, which takes 3 colours x 3 columns x 2 rows =
    // 18 bytes.
    ASSERT_EQ(b.width, 3);
    ASSERT_EQ(b.height, 2);
    EXPECT_TRUE(b.changed);
    EXPECT_EQ(std::vector<unsigned char>(b.pixels.data, b.pixels.data + 18), expected_backdrop(0));
    // The strides step over columns and rows: the last colour of column 2 in row 1 lies at 2 + 3 *
    // 2 + 9 * 1 = 17, the last byte.
    EXPECT_EQ(b.pixels.stride[1], 3);
    EXPECT_EQ(b.pixels.stride[2], 9);

    // Cleared by hand, so that the next checks see what the next operation does to it.
    b.changed = false;
    // The field changes but the image does not, so the flag must not simply follow every
    // operation.
    run(add_one); // the same image, unchanged
    EXPECT_FALSE(b.changed);
    // The image keeps its place and size here, so the change can be noticed only from its
    // contents.
    run(change_image); // value (0, 0) now 2.5, in place
    EXPECT_TRUE(b.changed);
    EXPECT_EQ(std::vector<unsigned char>(b.pixels.data, b.pixels.data + 18),
              expected_backdrop(2.5f));

    run(drop_image);
    EXPECT_EQ(b.width, 0);
    EXPECT_TRUE(b.pixels.empty());
}

} // namespace
