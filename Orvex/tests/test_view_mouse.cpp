// The view's mouse over three flat blocks side by side: camera drags and the
// spin, selection outlines, the point dialog, the spectrum bar and the
// position read-outs, each through the framework's mouse events.
#include "orvex_fixture.h"

#include "orvex/dlg_edit_filter.h"
#include "orvex/dlg_edit_point.h"
#include "orvex/dlg_edit_select.h"
#include "orvex/resources.h"
#include "orvex/spectrum_draw.h"

#include "api/field_selection.h"
#include "ui/bars.h"
#include "ui/cursor.h"
#include "ui/events.h"
#include "ui/framework.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace orvex;
using orvex_test::V;
using camera_t = qor::field_viewing<double>;
using drag_fn = void (camera_t::*)(double, double, double, double);
// Short names for the button and key flags, which the tests join with | to form the state sent
// with a mouse event.
constexpr unsigned L = ui::MK_LBUTTON, R = ui::MK_RBUTTON, M = ui::MK_MBUTTON, S = ui::MK_SHIFT,
                   C = ui::MK_CONTROL;

// Fixes what the mouse tests depend on: a view of 200 by 200 pixels, a clock moved by hand, and
// three blocks with known values. Tests name model points through at and send the resulting pixels
// through mouse, so they need no fixed pixel for a node.
struct Orvex_Mouse : orvex_test::app_fixture {
    static constexpr int W = 200, H = 200;
    // Serves as storage for two settings of the shared Select dialog; it is never opened here.
    dlgEditSelect saved_select;

    void SetUp() override {
        app_fixture::SetUp();
        saved_select.shape = edit_select().shape;
        saved_select.selectVisible = edit_select().selectVisible;
        view->place({0, 0, W, H});
        view_interaction() = ViewInteraction();
        spectrum_draw() = spectrumDraw();
        // The spin depends on the time between the last drag and the release. Reading the test
        // clock makes that time exactly what a test advances.
        view->spin_clock = [] { return int(ui::test_clock()); };
        // Blocks A, B and C of 3 x 3 nodes at x 0, 4 and 8; "Cp" = 10 b + node.
        for (int b = 0; b < 3; ++b) {
            // Each block covers two units in x and y, so after the shift they lie at x 0 to 2, 4
            // to 6 and 8 to 10 with gaps of two. Node 4 is the centre of a block: in B it is at
            // (5, 1) with "Cp" 14.
            orvex_test::add_block(doc->master, 3, 3, 0, 10 * b);
            for (int n = 0; n < 9; ++n)
                doc->master.nodes[b].data[n].x += 4 * b;
        }
        show("Cp");
        // Building the data may mark the document; tests that look at the flag need it clear at
        // the start.
        doc->set_modified_flag(false);
    }
    void TearDown() override {
        edit_select().shape = saved_select.shape;
        edit_select().selectVisible = saved_select.selectVisible;
        view_interaction() = ViewInteraction();
        spectrum_draw() = spectrumDraw();
    }
    // The order matters: reset comes before the name, which it could otherwise undo, and
    // UpdateField then works with the new name. The camera's matrices are applied last, with the
    // view's context current. An empty name leaves no current function.
    void show(const std::string &function) {
        doc->field_draw.reset();
        doc->field_draw.active_function = function;
        doc->UpdateField(true, false);
        view->make_current();
        doc->view.apply_model_view();
    }
    void run(int id) { frame().user_command(id); }
    // Sends the event through the framework's entry point instead of calling a handler, so the
    // choice of handler is tested as well.
    void mouse(ui::mouse_kind kind, ui::point p, unsigned flags) {
        view->user_mouse({kind, flags, p, 0});
    }
    void move(ui::point p, unsigned flags = 0) { mouse(ui::mouse_kind::move, p, flags); }
    // A press carries the left button by default and a release carries none, since the button is
    // no longer held by then. Ctrl or Shift are passed where a test needs them.
    void down(ui::point p, unsigned flags = L) { mouse(ui::mouse_kind::left_down, p, flags); }
    void up(ui::point p, unsigned flags = 0) { mouse(ui::mouse_kind::left_up, p, flags); }
    // The client pixel (y down) of a model point, through the camera's matrices.
    ui::point at(double x, double y, double z = 0) {
        // The matrices are read from the camera's record, so the context is made current and the
        // model view applied before they are used; after a camera change the old ones would give a
        // wrong pixel.
        view->make_current();
        camera_t &cam = doc->view;
        cam.apply_model_view();
        int vp[4];
        cam.viewport(vp);
        const V w = qor::window_projection(cam.record.model_view, cam.record.projection, vp)(
            V(x, y, z));
        // Window coordinates count up from the bottom and client pixels down from the top. With a
        // height of 200, window row 0 becomes pixel 199. Rounding moves the point by up to half a
        // pixel.
        return {int(std::lround(w.x - vp[0])), int(std::lround(vp[3] - 1 - (w.y - vp[1])))};
    }
    int state(int block) { return qor::block_selection_state(doc->master, block); }
    std::string status() { return main_status_bar()->pane_text(0); }
    // The matrix has a small tolerance because equal turns may be computed along different paths;
    // the scrolls and the scale are compared exactly.
    static bool same_camera(const camera_t &a, const camera_t &b) {
        for (int i = 0; i < 16; ++i)
            if (std::abs(a.matrix[i] - b.matrix[i]) > 1e-12)
                return false;
        return a.x_scroll == b.x_scroll && a.y_scroll == b.y_scroll && a.xy_scale == b.xy_scale;
    }
};

TEST_F(Orvex_Mouse, small_moves_add_up_and_idle_flag_words_drive_the_camera_shift_none) {
    const camera_t home = doc->view;
    // The distance is measured from this stored point, so it is set by hand before the first move.
    view_interaction().last_point = {100, 100};
    // The distance is the sum of both differences: 2 + 2 = 4 here, then 3 + 2 = 5, then 3 + 3 = 6,
    // which is enough. A move that is too small leaves the stored point alone, and this is what
    // lets small moves add up.
    move({102, 102}, R);
    move({103, 102}, R);
    EXPECT_TRUE(same_camera(doc->view, home)) << "moves below 6 pixels are not processed";
    EXPECT_EQ(view_interaction().last_point, (ui::point{100, 100}));
    move({103, 103}, R);
    EXPECT_NE(doc->view.xy_scale, home.xy_scale) << "together they reach 6";
    EXPECT_EQ(view_interaction().last_point, (ui::point{103, 103}));

    // Each flag word is paired with the camera method it should call. The same method is run on a
    // copy below, so the test checks the choice and the arguments, not the mathematics.
    const struct {
        unsigned flags;
        drag_fn drag;
    } cases[] = {{L, &camera_t::rotate_free},
                 {L | C, &camera_t::rotate_screen_x},
                 {M | C, &camera_t::rotate_screen_y},
                 {R | C, &camera_t::rotate_screen_z},
                 {M, &camera_t::pan},
                 {R, &camera_t::zoom_drag}};
    for (const auto &c : cases) {
        for (unsigned extra : {0u, S}) {
            // Camera and stored point are set back for each case, otherwise the effects of the
            // cases would pile up.
            doc->view = home;
            view_interaction().last_point = {100, 100};
            move({120, 85}, c.flags | extra);
            camera_t expected = home;
            view->make_current();
            // With Shift the expected camera stays at its start, since Shift turns these drags off
            // in idle.
            if (extra == 0)
                (expected.*c.drag)(100, 100, 120, 85);
            EXPECT_TRUE(same_camera(doc->view, expected)) << "flags " << (c.flags | extra);
        }
    }
    // The free turn and the turns about the screen's axes differ from each other.
    camera_t a = home, b = home;
    (a.*cases[1].drag)(100, 100, 120, 85);
    (b.*cases[2].drag)(100, 100, 120, 85);
    // Entries 1 and 2, the turns about the screen's x and y, must give different cameras for this
    // drag; otherwise the table could not tell a mixed-up pair apart.
    EXPECT_FALSE(same_camera(a, b));
}

TEST_F(Orvex_Mouse, a_camera_drag_confines_the_cursor_and_pushes_the_history) {
    run(ID_VIEW_ZOOM_RECT);
    // Taken before the press, because the view is stored on the press and not on the release.
    const int before = camera_t::history_index();
    down({50, 50});
    ui::rect clip;
    ASSERT_TRUE(ui::get_clip_cursor(clip));
    // The clip is in screen coordinates, so the view's corners are converted before they are
    // compared.
    const ui::point tl = view->client_to_screen({0, 0}), br = view->client_to_screen({W, H});
    EXPECT_EQ(clip, (ui::rect{tl.x, tl.y, br.x, br.y}));
    // The index stops at the last place of the history; when it is full, a press stores a view
    // without raising the index.
    EXPECT_EQ(camera_t::history_index(), std::min(before + 1, camera_t::history_size - 1));
    const double zoom = doc->view.xy_scale;
    // 10 pixels across and 40 down: one short side is enough to refuse the rectangle. The release
    // still frees the cursor.
    up({60, 90});
    EXPECT_EQ(doc->view.xy_scale, zoom) << "10 pixels across are too few";
    ASSERT_TRUE(ui::get_clip_cursor(clip));
    EXPECT_EQ(clip, (ui::rect{0, 0, ui::screen_size().cx, ui::screen_size().cy}));
    // One pixel wider, 11 across, and the rectangle is taken. The scale gets smaller, which is a
    // closer view.
    down({50, 50});
    up({61, 90});
    EXPECT_LT(doc->view.xy_scale, zoom);

    run(ID_VIEW_ZOOM_RECT); // back to idle: a press there keeps the history
    const int idle = camera_t::history_index();
    down({50, 50});
    EXPECT_EQ(camera_t::history_index(), idle);
}

// A release soon after the last drag starts the spin: here 20 on the test clock spins and 60 does
// not. The angle and axis of the release's turn are kept and used again by later drawings.
TEST_F(Orvex_Mouse, a_quick_release_spins_until_a_drag_a_slow_release_or_a_mode_change) {
    ViewInteraction &vi = view_interaction();
    // Leaves the model spinning. The fatal check inside ends the lambda and not the test, so the
    // lines after a call still run if it fails.
    auto quick_spin = [&] {
        down({100, 100});
        move({120, 100}, L);
        ui::advance_test_clock(20);
        // Copied between the drag and the release, so the difference to the camera afterwards is
        // the release's turn alone.
        const camera_t before = doc->view;
        up({135, 104});
        ASSERT_TRUE(vi.auto_rotate);
        // The step kept is the rotation the release took.
        camera_t again = before;
        // Applying the stored angle and axis to the copy must give the same camera; a step stored
        // with another sign or axis would spin in another direction than the drag.
        again.rotate_about(vi.auto_rotate_angle, vi.auto_rotate_axis, true);
        EXPECT_TRUE(same_camera(again, doc->view));
        EXPECT_GT(std::abs(vi.auto_rotate_angle), 0.1);
    };
    run(ID_VIEW_ROTATE);
    quick_spin();
    EXPECT_EQ(vi.previous_point, (ui::point{135, 104}));

    // Each tick repaints, and each drawing turns by a quarter of the step.
    view->paint();
    // Copied after the paint, because that drawing has itself turned the model by a quarter step.
    const camera_t drawn = doc->view;
    // Long enough for one tick. The tick marks the view for painting, and the turn takes place in
    // the paint that do_events carries out.
    ui::advance_test_clock(15);
    EXPECT_TRUE(view->paint_due());
    ui::do_events();
    camera_t expected = drawn;
    expected.rotate_about(0.25 * vi.auto_rotate_angle, vi.auto_rotate_axis, true);
    EXPECT_TRUE(same_camera(doc->view, expected));

    // Moving with no button held must not stop the spin, though the same distance with the left
    // button does, as the next lines show.
    move({10, 10}); // no button: it spins on
    EXPECT_TRUE(vi.auto_rotate);
    down({100, 100});
    move({120, 100}, L);
    EXPECT_FALSE(vi.auto_rotate) << "a drag in a mode other than idle";
    // The wait comes after the last move, so the release counts as slow however fast the drag was.
    ui::advance_test_clock(60);
    up({130, 100});
    EXPECT_FALSE(vi.auto_rotate) << "a slow release";
    // False means that no timer was left to stop; clearing the flag alone would keep the view
    // repainting.
    EXPECT_FALSE(view->kill_timer(1));

    // Starts the spin again, since the slow release above has ended it.
    quick_spin();
    run(ID_VIEW_ZOOM);
    EXPECT_FALSE(vi.auto_rotate) << "a mode change";
    EXPECT_FALSE(view->kill_timer(1));

    // Zoom is no rotation: a quick release there does not spin.
    down({100, 100});
    move({120, 100}, L);
    // The clock has not moved since the drag, so this release is as quick as can be; it is the
    // mode that prevents the spin.
    up({125, 100});
    EXPECT_FALSE(vi.auto_rotate);
}

TEST_F(Orvex_Mouse, pointer_clicks_select_and_ctrl_unselects_the_block_under_the_point) {
    // A shape other than the pointer, so that the Shift click is seen to set it back to 0.
    edit_select().shape = 2;
    // Shift with a left press selects from idle without entering a mode. The point is the centre
    // of B, so B alone changes.
    down(at(5, 1), L | S);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
    EXPECT_EQ(edit_select().shape, 0);
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(state(1), 1);
    EXPECT_EQ(state(2), 0);
    EXPECT_TRUE(doc->is_modified());
    EXPECT_TRUE(view_interaction().outline_points.empty());

    down(at(9, 1), L); // idle without Shift: a camera click
    EXPECT_EQ(state(2), 0);
    // The mode is set directly, without the Select dialog; the plain click that did nothing to C
    // in idle now selects it.
    view->mouse_mode = MouseMode::SelectPointer;
    down(at(9, 1), L);
    EXPECT_EQ(state(2), 1);
    // Ctrl unselects the block that was hit and leaves C, chosen one click before, as it is.
    down(at(5, 1), L | C);
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(state(2), 1);
}

TEST_F(Orvex_Mouse, outlines_close_near_their_start_or_on_a_right_click_ctrl_unselecting) {
    edit_select().shape = 3;
    view->mouse_mode = MouseMode::SelectFreeForm;
    // Kept because the outline closes when a later point comes near this first one.
    const ui::point p0 = at(-0.5, -0.5);
    down(p0);
    down(at(2.5, -0.5));
    down(at(2.5, 2.5));
    down(at(-0.5, 2.5));
    // Four corners have been set around A, half a unit outside it, yet nothing is selected until
    // the outline is closed.
    EXPECT_EQ(state(0), 0) << "still open";
    // 8 pixels off in both directions still counts as the start. Closing applies the selection and
    // empties the list of points.
    down({p0.x + 8, p0.y - 8});
    EXPECT_EQ(state(0), 1);
    EXPECT_EQ(state(1), 0);
    EXPECT_TRUE(view_interaction().outline_points.empty());

    // Around B, closed by a right click with Ctrl: B's nodes unselected.
    qor::select_all(doc->master);
    down(at(3.5, -0.5));
    down(at(6.5, -0.5));
    down(at(6.5, 2.5));
    down(at(3.5, 2.5));
    // The right click closes the outline wherever it is, here on the last corner and far from the
    // first. Ctrl is read from this closing event, so the left presses before it carry none.
    mouse(ui::mouse_kind::right_down, at(3.5, 2.5), R | C);
    EXPECT_EQ(state(0), 1);
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(state(2), 1);
    EXPECT_TRUE(view_interaction().outline_points.empty());
}

TEST_F(Orvex_Mouse, rectangles_need_more_than_ten_pixels_and_lines_unselect_with_ctrl_alone) {
    edit_select().shape = 2;
    view->mouse_mode = MouseMode::SelectRectangle;
    // Corners half a unit outside B, so the rectangle takes in the whole block and neither
    // neighbour.
    const ui::point a = at(3.5, -0.5), b = at(6.5, 2.5);
    down(a);
    // 10 across is refused though it is 30 high. The document must also stay unmodified, as
    // nothing was selected.
    up({a.x + 10, a.y - 30});
    EXPECT_EQ(state(1), 0) << "ten pixels across";
    EXPECT_FALSE(doc->is_modified());
    down(a);
    up(b);
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(state(1), 1);
    EXPECT_EQ(state(2), 0);
    EXPECT_TRUE(doc->is_modified());
    EXPECT_TRUE(view_interaction().outline_points.empty());

    edit_select().shape = 1;
    view->mouse_mode = MouseMode::SelectLine;
    // With everything selected beforehand, a line that unselects is visible and a line that
    // selects changes nothing.
    qor::select_all(doc->master);
    down(at(-1, 1));
    move(at(11, 1.2), L);
    // The keys are read at the release. This line crosses the three blocks, so if Ctrl with Shift
    // unselected, B would lose its state here.
    up(at(11, 1.2), C | S); // Ctrl with Shift selects
    EXPECT_EQ(state(1), 1);
    // The second line runs through the gaps on both sides of B and so touches B alone; A and C
    // keep their selection.
    down(at(3.5, 1));
    move(at(6.5, 1.2), L);
    up(at(6.5, 1.2), C);
    EXPECT_EQ(state(0), 1);
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(state(2), 1);
}

// Follows one node through the point mode: read-out on hover, dialog on click, change, Undo. The
// node is number 4 of B at (5, 1), whose value is 10 + 4 = 14.
TEST_F(Orvex_Mouse, a_picked_node_is_edited_and_undone_and_empty_space_ends_point_mode) {
    view->mouse_mode = MouseMode::EditPoint;
    move(at(5, 1));
    EXPECT_EQ(status(), "X=5,  Y=1,  Z=0,  Cp=14");
    // A corner of the view away from the blocks. The search must also clear the found flag, or a
    // click would edit the node found before.
    move({3, 3});
    EXPECT_EQ(status(), "Node is not found");
    EXPECT_FALSE(view_interaction().node_found);
    // A node whose normal points away from the viewer is passed over.
    auto *normals =
        static_cast<qor::Field<V, V> *>(doc->master.fields[size_t(doc->master.field_index("$_N"))]);
    // The blocks lie flat and face the viewer along +z; turning this one normal round hides its
    // node from the search while its position stays the same.
    normals->value_at(1, 4) = V(0, 0, -1);
    move(at(5, 1));
    EXPECT_EQ(status(), "Node is not found");
    // Put back, as the rest of the test picks the same node.
    normals->value_at(1, 4) = V(0, 0, 1);

    doc->master.nodes[1].data[4].x = 5.123456789123; // node 4 of B: (5, 1)
    // The cursor was left on this node, so it is moved away first; the next move then covers a
    // distance and the text is made anew.
    move({3, 3});
    move(at(5, 1));
    EXPECT_EQ(status(), "X=5.123456789123,  Y=1,  Z=0,  Cp=14") << "16 digits";
    std::string shown_x, shown_f;
    bool f_enabled = false;
    script->dialog("Point")
        .then([&](ui::window &) {
            f_enabled = edit_point().is_item_enabled(dlgEditPoint::IDC_F);
            shown_x = edit_point().get_item_text(dlgEditPoint::IDC_X);
            shown_f = edit_point().get_item_text(dlgEditPoint::IDC_F);
        })
        .set(dlgEditPoint::IDC_X, "5.5")
        .set(dlgEditPoint::IDC_F, "42")
        .ok();
    // The press opens the modal dialog, so its reply was queued above. at is evaluated with the
    // changed node's old place in mind: (5, 1) is still near enough to pick the node at 5.1234.
    down(at(5, 1));
    // The dialog shows 8 digits while the status bar shows up to 16, so the edit field holds
    // 5.1234568 for 5.123456789123.
    EXPECT_EQ(shown_x, "5.1234568");
    EXPECT_EQ(shown_f, "14");
    EXPECT_TRUE(f_enabled);
    EXPECT_EQ(doc->master.nodes[1].data[4].x, 5.5);
    EXPECT_EQ(orvex_test::values_of(doc->master, 1)[4], 42);
    EXPECT_EQ(view->mouse_mode, MouseMode::EditPoint);
    EXPECT_TRUE(undo_available);
    EXPECT_TRUE(doc->is_modified());
    // Undo brings back the coordinate with its full digits, not the rounded text of the dialog,
    // and the function value together with it.
    view->OnUndo();
    EXPECT_EQ(doc->master.nodes[1].data[4].x, 5.123456789123);
    EXPECT_EQ(orvex_test::values_of(doc->master, 1)[4], 14);

    // Without a current function F is off; Cancel leaves the mode.
    show("");
    view->mouse_mode = MouseMode::EditPoint;
    script->dialog("Point")
        .then([&](ui::window &) { f_enabled = edit_point().is_item_enabled(dlgEditPoint::IDC_F); })
        .cancel();
    // The centre of A. A node is found, so the dialog opens even without a function; Cancel then
    // ends the mode, whereas OK above kept it.
    down(at(1, 1));
    EXPECT_FALSE(f_enabled);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);

    view->mouse_mode = MouseMode::EditPoint;
    // A click on empty space opens no dialog; it gives the message and ends the mode.
    down({3, 3});
    EXPECT_EQ(script.messages(), (std::vector<std::string>{"Node is not found"}));
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
}

TEST_F(Orvex_Mouse, the_filter_preview_lists_the_neighbours_of_the_node_under_the_mouse) {
    // Copies just the filter's parameters out of the dialog object, which is also a window. The
    // last line writes them back through the same base type.
    const FilterParams saved = edit_filter();
    // The distance to the four direct neighbours is 1 and to the diagonal ones about 1.41, so 1.2
    // separates them.
    edit_filter().radius = 1.2; // the cross of four, not the diagonals (1.41)
    edit_filter().acrossBlocks = false;
    view->mouse_mode = MouseMode::FilterTemplate;
    move(at(5, 1));
    EXPECT_TRUE(view_interaction().node_found);
    std::vector<std::pair<int, int>> got;
    for (const FilterNeighbour &n : view->filter_preview)
        got.emplace_back(n.block, n.node);
    // Sorted so that the comparison does not depend on the order of the search.
    std::sort(got.begin(), got.end());
    // The list includes node 4 itself. In a block of three by three its direct neighbours are 1
    // and 7 across the rows and 3 and 5 within its row.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {1, 4}, {1, 5}, {1, 7}}));
    move({3, 3}); // empty space: the list stays
    EXPECT_EQ(view->filter_preview.size(), 5u);
    EXPECT_TRUE(view_interaction().node_found);
    static_cast<FilterParams &>(edit_filter()) = saved;
}

TEST_F(Orvex_Mouse, the_spectrum_bar_shows_its_hint_moves_within_the_view_and_toggles) {
    ViewInteraction &vi = view_interaction();
    vi.spectrum_bar_on = true;
    // The tripod is switched off so that the bar is drawn without it.
    doc->field_draw.axes_tripod = false;
    // The frame's place and size are worked out during drawing, so the view is painted before the
    // mouse is tried against them.
    view->paint();
    ASSERT_TRUE(vi.spectrum_bar_drawn);
    spectrumDraw &bar = spectrum_draw();
    ASSERT_EQ(bar.frame_left, W - bar.frame_width);
    mouse(ui::mouse_kind::left_double, {W - 20, 100}, L);
    EXPECT_FALSE(bar.big);
    // The double click changes the flag; the new height of 180 is there only after another paint.
    view->paint();
    ASSERT_EQ(bar.frame_height, 180);

    const ui::point inside{W - 30, 100};
    // Hovering gives the hint and the cursor; it does not start a drag.
    move(inside);
    EXPECT_EQ(status(), "SpectrumBar: move - Shift+RButton;  resize - LButtonDblClk");
    EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_SPECTRUM));
    mouse(ui::mouse_kind::right_down, inside, R | S);
    // Exactly 6 pixels, the smallest move that is processed, shifts the bar by the same 6.
    move({inside.x - 6, 100}, R | S);
    EXPECT_EQ(bar.frame_left, W - bar.frame_width - 6);
    // The pointer goes to -130, outside the view. The bar stops at the left edge and the drag goes
    // on, because it depends on the flags and not on the pointer being over the bar.
    move({inside.x - 300, 100}, R | S); // outside, still dragged
    EXPECT_EQ(bar.frame_left, 0);
    move({inside.x + 300, 100}, R | S);
    EXPECT_EQ(bar.frame_left, W - bar.frame_width);
    // frame_top counts up from the bottom of the view, so moving the pointer up raises it. It is
    // already at 200 and stays there.
    move({inside.x + 300, 40}, R | S); // up: the top stays at H
    EXPECT_EQ(bar.frame_top, H);
    // 10 pixels down lower the top by 10 at once: the 60 pixels lost at the limit are not stored
    // up.
    move({inside.x + 300, 50}, R | S);
    EXPECT_EQ(bar.frame_top, H - 10);
    // Another 100 down would give 90, but the top may not fall below the bar's height of 180, as
    // the bar would then leave the view at the bottom.
    move({inside.x + 300, 150}, R | S); // down: the top stays at h
    EXPECT_EQ(bar.frame_top, 180);
    EXPECT_TRUE(vi.spectrum_bar_dragging);

    move({20, 100}); // no Shift + right: the drag ends
    EXPECT_FALSE(vi.spectrum_bar_dragging);
    EXPECT_EQ(status(), "");
    // The move that ends the drag still shows the bar's cursor; the next move outside the bar
    // brings back the one of the mode.
    EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_SPECTRUM)) << "it was dragged";
    move({40, 100});
    EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_NORMAL));
    mouse(ui::mouse_kind::left_double, {20, 100}, L);
    EXPECT_FALSE(bar.big) << "outside the bar";
}

// In an orthographic view along an axis two screen directions match model axes and the read-out
// can give model units; in the other cases it gives pixels. Bottom is treated as not aligned,
// unlike Top.
TEST_F(Orvex_Mouse, chart_read_outs_are_in_model_units_only_along_an_axis) {
    const struct {
        int view;
        bool aligned;
    } cases[] = {{ID_VIEW_FRONT, true}, {ID_VIEW_BACK, true},  {ID_VIEW_TOP, true},
                 {ID_VIEW_LEFT, true},  {ID_VIEW_RIGHT, true}, {ID_VIEW_BOTTOM, false},
                 {ID_VIEW_ISO, false}};
    // Set before the loop, since perspective gives no read-out, as the end of the test shows.
    run(ID_VIEW_ORTHOGRAPHIC);
    for (const auto &c : cases) {
        run(c.view);
        view->paint();
        view->mouse_mode = MouseMode::Chart;
        EXPECT_EQ(view->IsAxisAlignedView(), c.aligned) << c.view;
        // Puts the stored point far from the target so that the move is large enough to be
        // processed.
        view_interaction().last_point = {0, 0};
        move({120, 70});
        const std::string prefix =
            c.aligned ? " Screen position data Xs = " : " Screen position (pixels)  Xs = ";
        EXPECT_EQ(status().substr(0, prefix.size()), prefix) << c.view;
        if (c.view == ID_VIEW_BOTTOM) {
            // Ys counts from the bottom edge: 200 - 70 = 130.
            EXPECT_EQ(status(), " Screen position (pixels)  Xs = 120  Ys = 130");
        }
    }
    // Front: the read-out is the model point under the cursor (the read-out
    // counts rows from the top edge, the pick from the last row).
    run(ID_VIEW_FRONT);
    view->paint();
    view->mouse_mode = MouseMode::Chart;
    double x = 0, y = 0;
    ASSERT_TRUE(view->ScreenToModel(at(7, 2), x, y));
    // The size of one pixel in model units, from the number of pixels between x 0 and x 1.
    const double pixel = 1.0 / (at(1, 0).x - at(0, 0).x);
    EXPECT_NEAR(x, 7, 0.75 * pixel);
    // The two row counts differ by one, so y comes out one pixel above 2. The tolerance of three
    // quarters of a pixel covers the half pixel lost when at rounds.
    EXPECT_NEAR(y, 2 + pixel, 0.75 * pixel);
    // Units on the eye's plane give no scale: pixels.
    doc->view.record.model_view = qor::identity4();
    // With an identity model view the plane z = 0 passes through the eye. The perspective divisor
    // is then zero, no scale can be found, and the function returns false with the pixels 30 and
    // 200 - 40 = 160.
    doc->view.record.projection = qor::frustum4(-1, 1, -1, 1, 1, 10);
    EXPECT_FALSE(view->ScreenToModel({30, 40}, x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, H - 40);

    // Perspective: no read-out at all.
    run(ID_VIEW_PERSPECTIVE);
    view->mouse_mode = MouseMode::Chart;
    // A marker text: if the move wrote anything to the status bar, it would be lost.
    main_status_bar()->set_pane_text(0, "kept");
    move({30, 30});
    EXPECT_EQ(status(), "kept");
}

TEST_F(Orvex_Mouse, the_middle_button_reads_the_surface_value_in_chart_mode) {
    auto *cp = static_cast<orvex_test::scalar_field *>(
        doc->master.fields[size_t(doc->master.field_index("Cp"))]);
    // Gives C a value far below any real one, which the read-out reports as background instead of
    // a number.
    for (int n = 0; n < 9; ++n)
        cp->value_at(2, n) = -1e10;
    run(ID_VIEW_ORTHOGRAPHIC);
    run(ID_VIEW_FRONT);
    view->paint();
    view->mouse_mode = MouseMode::Chart;
    const std::string model = "  Model position data   X = ";
    // The middle of B's first cell, whose corners hold 10, 11, 13 and 14; their mean is 12. The
    // pixel is rounded, hence the tolerance of 0.3.
    mouse(ui::mouse_kind::middle_down, at(4.5, 0.5), M);
    std::string s = status();
    EXPECT_EQ(s.substr(0, model.size()), model);
    // Cp is 10 + node on B: 12 in the middle of a cell.
    const size_t at_cp = s.find("  Cp = ");
    ASSERT_NE(at_cp, std::string::npos) << s;
    // The searched label is 7 characters long, so the number starts 7 after its place.
    EXPECT_NEAR(std::stod(s.substr(at_cp + 7)), 12, 0.3) << s;
    mouse(ui::mouse_kind::middle_down, at(8.7, 0.3), M); // the cell's first triangle
    s = status();
    EXPECT_EQ(s.substr(0, model.size()), model);
    EXPECT_TRUE(s.ends_with("  Cp = background")) << s;
    // No surface lies under this pixel, so a fixed text replaces the position.
    mouse(ui::mouse_kind::middle_down, {2, 2}, M);
    EXPECT_EQ(status(), "This is Screenackground");

    // Outside the chart mode the middle press must leave the status bar alone, as the marker text
    // shows.
    view->mouse_mode = MouseMode::Idle;
    main_status_bar()->set_pane_text(0, "kept");
    mouse(ui::mouse_kind::middle_down, at(4.5, 0.5), M);
    EXPECT_EQ(status(), "kept");
}

TEST_F(Orvex_Mouse, a_chart_line_dragged_in_chart_mode_builds_the_chart_on_release) {
    view->mouse_mode = MouseMode::Chart;
    // Two pixels across and one down: too short for a projection line. The release gives the
    // message and still clears the outline, so the next drag starts with no points.
    down({50, 50});
    up({52, 51});
    EXPECT_EQ(script.messages(), (std::vector<std::string>{
                                     "Projection line is too short\nChart can not be redrawn!"}));
    EXPECT_TRUE(view_interaction().outline_points.empty());
    // Runs from left of A to right of C, so the section cuts through the three blocks.
    down(at(-1, 1));
    move(at(11, 1.2), L);
    EXPECT_EQ(view_interaction().outline_points.back(), at(11, 1.2)) << "the line follows";
    up(at(11, 1.2));
    EXPECT_FALSE(doc->field_draw.section_polylines.empty());
    EXPECT_TRUE(view_interaction().outline_points.empty());
    // The count is still 1 from the short line, so the long one raised no message.
    EXPECT_EQ(script.messages().size(), 1u);
}

TEST_F(Orvex_Mouse, the_chart_menu_comes_only_while_the_chart_shows_and_the_cursor_is_the_modes) {
    // The same release is sent twice, without and with a chart, so the flag alone makes the
    // difference.
    mouse(ui::mouse_kind::right_up, {40, 40}, 0);
    EXPECT_TRUE(script.shown().empty());
    view_interaction().chart_shown = true;
    // The popup is modal like a dialog, so its reply is queued before the release that opens it.
    script->popup(0);
    mouse(ui::mouse_kind::right_up, {40, 40}, 0);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::popup);

    run(ID_VIEW_ZOOM);
    // The arrow is set first, so that the zoom cursor found afterwards must come from the handler.
    ui::set_cursor(ui::load_standard_cursor(ui::IDC_ARROW));
    EXPECT_TRUE(view->on_set_cursor(view, ui::HTCLIENT, ui::WM_MOUSEMOVE));
    EXPECT_EQ(ui::get_cursor(), ui::load_cursor(IDC_ZOOM));
    ui::set_cursor(ui::load_standard_cursor(ui::IDC_ARROW));
    // Any hit code other than the client area will do. The handler returns false and leaves the
    // cursor, so the framework can choose the one for borders and the like.
    EXPECT_FALSE(view->on_set_cursor(view, 2, ui::WM_MOUSEMOVE));
    EXPECT_EQ(ui::get_cursor(), ui::load_standard_cursor(ui::IDC_ARROW));
}

} // namespace
