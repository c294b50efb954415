// The view's frames drawn offscreen (EGL) and probed: background, the field's
// colours, the selected nodes, the tripod, vectors, the backdrop and its
// markers, the spectrum bar's step and the print bitmap's size.
#include "orvex_fixture.h"
#include "render_probe.h"

#include "orvex/backdrop.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/scene_parts.h"

#include "api/field_selection.h"
#include "ui/gl.h"
#include "varnok_test/png_picture.h"
#include "varnok_test/program_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <fstream>

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

using orvex_test::add_block;
using orvex_test::colour_near;
using orvex_test::describe;
using orvex_test::pixel;
using orvex_test::rgb8;
using orvex_test::V;

// As bytes, 0.2 * 255 is 51 and 0.45 * 255 is 114.75, which rounds to 115. Probes against it
// usually allow a difference of 1 a channel. The script test below repeats the same three numbers
// as a ui::rgb value, so a new clear colour has to be changed in both places.
const rgb8 background{0, 51, 115}; // (0, 0.2, 0.45)

// The appearance options, backdrop, view interaction and vector masks are reached through free
// functions, not through doc or view, so what one test writes there would still be set in the
// next. SetUp and TearDown put them back around each test.
struct Orvex_Render : orvex_test::app_fixture {
    // Copied while the fixture is constructed, before SetUp runs, so TearDown can undo the
    // palette, front and back changes that tests make directly in the shared options.
    dlgOptionsAppearance saved_options = appearance_options();

    void before_run() override {}
    void SetUp() override {
        app_fixture::SetUp();
        // The 200 x 100 window is what the tests' pixel numbers rest on: at() uses its centre
        // (100, 50), frame() renders the same size, and the backdrop tests derive their scale from
        // its height of 100.
        view->place({0, 0, 200, 100});
        ASSERT_EQ(view->client_size(), (ui::size{200, 100}));
        view_interaction() = ViewInteraction();
        vector_sample_cache() = vector_masks();
        backdrop() = backdrop_state();
    }
    // The vector masks are not reset here; SetUp replaces them before the next test draws.
    void TearDown() override {
        appearance_options() = saved_options;
        backdrop() = backdrop_state();
        view_interaction() = ViewInteraction();
    }

    // The document's field as it is now, fitted and its lists made.
    void show(const std::string& function = "") {
        // The reset comes first and the function name is in place before UpdateField, so the lists
        // are built for that function. Tests switch the tripod off again after each call for this
        // reason.
        doc->field_draw.reset();
        doc->field_draw.active_function = function;
        doc->UpdateField(true, false);
    }
    // Shown with the tripod off and the vectors of "Vx", "Vy" and "Vz" on.
    fieldDraw& show_vectors(const std::string& function, double scale) {
        // The vector settings follow show(), which resets the field's drawing state first. The
        // reference returned lets a caller go on to set the spacing.
        show(function);
        fieldDraw& fd = doc->field_draw;
        fd.axes_tripod = false;
        fd.draw_vectors = true;
        fd.vx_function = "Vx";
        fd.vy_function = "Vy";
        fd.vz_function = "Vz";
        fd.vector_scale = scale;
        return fd;
    }
    ui::dib frame() {
        ui::dib d;
        // render_picture returns an empty text on success and the reason otherwise. EXPECT is used
        // because ASSERT can't stand in a function that returns a value, so after a failure the
        // test runs on with whatever d holds.
        const std::string why = view->render_picture(200, 100, d);
        EXPECT_EQ(why, "");
        return d;
    }
    // Window point (y up) of a model point of the fitted, unturned field.
    ui::point at(double x, double y) const {
        const fieldDraw& fd = doc->field_draw;
        // The window's 100 pixels of height cover 2 * half_size model units. With half_size 2.5
        // that is 20 pixels a unit, so a point one unit right of the box centre lies at x = 120.
        // The casts drop the fraction, so a result can be up to a pixel low.
        const double scale = 100 / (2 * fd.half_size);
        return {int(100 + (x - fd.box_centre.x) * scale), int(50 + (y - fd.box_centre.y) * scale)};
    }
};

TEST_F(Orvex_Render, a_document_without_blocks_is_only_cleared) {
    // Even with a backdrop waiting to be drawn.
    backdrop().width = 4;
    backdrop().height = 4;
    backdrop().pixels.resize(3, 4, 4);
    backdrop().changed = true;
    const ui::dib d = frame();
    ASSERT_TRUE(d.valid());
    // The steps of 9 and 13 reach row 99 and column 195, so the probes spread over the whole frame
    // without reading every pixel.
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 200; x += 13)
            ASSERT_TRUE(orvex_test::close_to(pixel(d, x, y), background, 1))
                << x << " " << y << " " << describe(pixel(d, x, y));
}

TEST_F(Orvex_Render, two_blocks_take_their_palette_colours_and_selected_nodes_show_red) {
    add_block(doc->master, 3, 2, 0, 0);  // Cp 0 .. 5
    add_block(doc->master, 3, 2, 0, 10); // Cp 10 .. 15, moved right by 3
    for (int i = 0; i < 6; ++i)
        doc->master.nodes[1].data[i].x += 3;
    // Two entries over 0 to 20 split at 10: the first block's 0 to 5 fall on the red half and the
    // second's 10 to 15 on the blue half. The probes sit in the middle of each block, around 2.5
    // and 12.5, well away from the split.
    palette two;
    two.entries = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    two.set_range(0, 20);
    appearance_options().palette = two;
    show("Cp");
    doc->field_draw.axes_tripod = false;
    ui::dib d = frame();
    const ui::point left = at(1, 0.5), right = at(4, 0.5);
    // Only the dominant channel is asked for, not an exact colour, so the check holds for any
    // brightness above 150.
    const rgb8 l = pixel(d, left.x, left.y), r = pixel(d, right.x, right.y);
    EXPECT_TRUE(l.r > 150 && l.g < 40 && l.b < 40) << describe(l);
    EXPECT_TRUE(r.b > 150 && r.r < 40 && r.g < 40) << describe(r);
    EXPECT_TRUE(orvex_test::close_to(pixel(d, 100, 95), background, 1)) << "above the field";

    // Unselected the surface carries no pure red; a selected node does.
    show("");
    // The tripod has an axis in this same pure red, so it must be off or it could be taken for a
    // selected node.
    doc->field_draw.axes_tripod = false;
    d = frame();
    const ui::point node = at(4, 0);
    EXPECT_FALSE(colour_near(d, node.x, node.y, {255, 0, 0}, 1, 4));
    // The selection has to be added to the field master before a node in it is marked. Node 1 of
    // block 1 is at x = 1 + 3 = 4 and y = 0, the point probed. The show() after it rebuilds the
    // lists with the selection in them.
    qor::add_cleared_selection(doc->master);
    qor::select_node(doc->master, 1, 1);
    show("");
    doc->field_draw.axes_tripod = false;
    d = frame();
    EXPECT_TRUE(colour_near(d, node.x, node.y, {255, 0, 0}, 1, 4))
        << describe(pixel(d, node.x, node.y));
}

TEST_F(Orvex_Render, the_tripod_draws_its_axes_near_forty_forty) {
    add_block(doc->master, 3, 2, 0, 0);
    show("");
    // The field away from the tripod's corner.
    doc->view.x_scroll = -60;
    doc->view.apply_projection();
    const ui::dib d = frame();
    EXPECT_TRUE(colour_near(d, 63, 40, {255, 0, 0})) << describe(pixel(d, 63, 40));
    EXPECT_TRUE(colour_near(d, 40, 63, {0, 255, 0})) << describe(pixel(d, 40, 63));
    EXPECT_TRUE(colour_near(d, 40, 40, {255, 255, 0})) << describe(pixel(d, 40, 40));
}

TEST_F(Orvex_Render, vectors_skip_missing_values_and_start_at_every_node) {
    add_block(doc->master, 5, 5, 0, 0); // x and y 0 .. 4
    // Adds a named scalar field and gives it storage for block 0 only. The name must be set before
    // field_index can find the field, and the block must be allocated before value_at is used on
    // it.
    auto add_scalar = [&](const std::string& name) {
        doc->master.add_double_field()->set_name(name);
        const int k = doc->master.field_index(name);
        doc->master.allocate_field_block(k, 0);
        return static_cast<orvex_test::scalar_field*>(doc->master.fields[size_t(k)]);
    };
    auto* vx = add_scalar("Vx");
    auto* vy = add_scalar("Vy");
    auto* vz = add_scalar("Vz");
    doc->master.add_vector_field()->set_name("$_N");
    const int kn = doc->master.field_index("$_N");
    doc->master.allocate_field_block(kn, 0);
    auto* normals = static_cast<qor::Field<V, V>*>(doc->master.fields[size_t(kn)]);
    for (int i = 0; i < 25; ++i) {
        normals->value_at(0, i) = V(0, 0, 1);
        vx->value_at(0, i) = vy->value_at(0, i) = vz->value_at(0, i) = 0;
    }
    // Node (1, 1) has no value; node (3, 3) one just above the limit. Both
    // point up and to the left.
    vx->value_at(0, 6) = -8e9;
    vx->value_at(0, 18) = -7.9e9;
    // At a scale of 1e-10 this lifts both vectors 2 units toward the viewer, clear of the block
    // they start on.
    vz->value_at(0, 6) = vz->value_at(0, 18) = 2e10;
    fieldDraw& fd = show_vectors("", 1e-10);
    fd.vector_spacing = 0;
    const ui::dib d = frame();
    // The x component, about -8e9 * 1e-10 = -0.8, makes each vector 0.8 long to the left, so 0.4
    // left of the node is the middle of its line, away from the point drawn at its start.
    const ui::point skipped = at(1 - 0.4, 1), drawn = at(3 - 0.4, 3);
    EXPECT_FALSE(colour_near(d, skipped.x, skipped.y, {255, 255, 255}, 1, 4));
    EXPECT_TRUE(colour_near(d, drawn.x, drawn.y, {255, 255, 255}, 1, 4))
        << describe(pixel(d, drawn.x, drawn.y));
    ASSERT_EQ(vector_sample_cache().masks.size(), 1u);
    // With spacing 0 the mask keeps all 25 nodes, node 6 among them. Masks are about where nodes
    // lie; a missing value is left out later, when the vectors are drawn.
    EXPECT_EQ(vector_sample_cache().masks[0], std::vector<bool>(25, true));
    // The key is the spacing the masks were made for.
    EXPECT_EQ(vector_sample_cache().key, 0);

    // A mask of another length is made anew before it is used.
    vector_sample_cache().masks[0].resize(3);
    frame();
    EXPECT_EQ(vector_sample_cache().masks[0].size(), 25u);
}

// One piece drawn alone in a 64 x 64 context cleared to a grey, with unit
// matrices or one model unit a pixel.
template <class F>
ui::dib drawn_alone(float grey, bool pixel_units, F draw) {
    // The drawing runs in a context of its own, so no matrices or state need to be saved. If the
    // context can't be made, the picture comes back invalid, which callers check before probing
    // it.
    ui::gl_offscreen gl(64, 64);
    ui::dib d;
    if (!gl.begin())
        return d;
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With pixel_units, x and y from 0 to 64 map one to one on the pixels. Without it the unit
    // matrices stay, and only -1 to 1 is visible.
    if (pixel_units)
        glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw();
    // The pixels are read before end(), while the context they were drawn in is still current.
    gl.read_pixels(d);
    gl.end();
    return d;
}

// Width of the white run in a row of the frame.
int white_run(const ui::dib& d, int y) {
    // Counts every near-white pixel of the row, so the result is a width only where a single white
    // shape crosses it.
    int n = 0;
    for (int x = 0; x < d.width(); ++x)
        n += orvex_test::close_to(pixel(d, x, y), {255, 255, 255}, 4);
    return n;
}

TEST_F(Orvex_Render, printed_vectors_are_twice_as_wide) {
    qor::FieldMaster<V>& m = doc->master;
    add_block(m, 1, 1, 0, 0);
    // Half values put the start on the centre of pixel (32, 10). With Vy = 40 and scale 1 the
    // vector ends at y = 50.5, so row 30 crosses only the line and row 10 only the point at its
    // start.
    m.nodes[0].data[0] = V(32.5, 10.5, 0);
    for (const char* name : {"Vx", "Vy", "Vz"}) {
        m.add_double_field()->set_name(name);
        m.allocate_field_block(m.field_index(name), 0);
    }
    static_cast<orvex_test::scalar_field*>(m.fields[size_t(m.field_index("Vy"))])->value_at(0, 0) =
        40;
    fieldDraw& fd = doc->field_draw;
    fd.vx_function = "Vx";
    fd.vy_function = "Vy";
    fd.vz_function = "Vz";
    fd.vector_scale = 1;
    struct width_case {
        bool printing;
        int line, point;
    } cases[] = {{false, 1, 3}, {true, 2, 6}};
    for (const auto& c : cases) {
        // Calls the block drawing directly with a mask of one kept node, so neither the view nor
        // the thinning takes part. The black ground leaves the vector as the only white in the
        // frame.
        const ui::dib d = drawn_alone(0, true, [&] { draw_block_vectors(fd, 0, {true}, c.printing); });
        ASSERT_TRUE(d.valid());
        EXPECT_EQ(white_run(d, 30), c.line) << c.printing;
        EXPECT_EQ(white_run(d, 10), c.point) << c.printing;
    }
}

TEST_F(Orvex_Render, a_backdrop_partly_outside_starts_at_its_first_column_inside) {
    // A document without blocks is only cleared and would not show the backdrop, so a block has to
    // exist even though none is to be seen.
    add_block(doc->master, 2, 2, 0, 0, "hidden"); // blocks, none shown
    show("");
    doc->field_draw.axes_tripod = false;
    backdrop_state& b = backdrop();
    b.width = 100;
    b.height = 50; // k = 2 on a view 100 high
    b.pixels.resize(3, 100, 50);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 100; ++j) {
            // The colour tells where a pixel came from: red / 2 is the column and blue / 4 the
            // row. The largest values, 198 and 196, still fit a byte.
            unsigned char* p = b.pixels.data + 3 * (j + 100 * i);
            p[0] = static_cast<unsigned char>(2 * j);
            p[1] = 100;
            p[2] = static_cast<unsigned char>(4 * i);
        }
    b.changed = true;
    doc->view.x_scroll = 21; // the left 21 pixels lie outside
    doc->view.y_scroll = 0;
    doc->view.apply_projection();
    const ui::dib d = frame();
    // Column 10 would start a pixel left of the view: column 11 comes first,
    // at the corner plus one.
    EXPECT_TRUE(orvex_test::close_to(pixel(d, 0, 10), background, 1)) << describe(pixel(d, 0, 10));
    // Column 11 starts at 2 * 11 - 21 = 1, plus one is 2, so it covers x = 2 and 3 with red 22;
    // column 12 covers 4 and 5 with red 24. Row 4 covers y = 9 and 10, which gives blue 16.
    EXPECT_TRUE(orvex_test::close_to(pixel(d, 3, 10), {22, 100, 16}, 1)) << describe(pixel(d, 3, 10));
    EXPECT_TRUE(orvex_test::close_to(pixel(d, 5, 10), {24, 100, 16}, 1)) << describe(pixel(d, 5, 10));
}

TEST_F(Orvex_Render, a_backdrop_of_odd_width_keeps_its_rows_packed) {
    add_block(doc->master, 2, 2, 0, 0, "hidden");
    show("");
    doc->field_draw.axes_tripod = false;
    backdrop_state& b = backdrop();
    // GL's default unpack alignment of 4 would take a 21 byte row as 24 bytes. Each further row
    // would then be read 3 bytes, one whole pixel, further off, which the probes below would show.
    b.width = 7; // 21 bytes a row: no row starts on a multiple of 4
    b.height = 5;
    b.pixels.resize(3, 7, 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j) {
            unsigned char* p = b.pixels.data + 3 * (j + 7 * i);
            p[0] = static_cast<unsigned char>(30 * j);
            p[1] = static_cast<unsigned char>(40 * i);
            p[2] = 200;
        }
    b.changed = true;
    const ui::dib d = frame();
    // k = 20: the picture is 140 x 100 from x = 30, drawn from the corner plus one.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j) {
            // The scale is 100 / 5 = 20 and the left edge (200 - 140) / 2 = 30. Adding 10 probes
            // the middle of each enlarged pixel: the last column, j = 6, is read at x = 30 + 1 +
            // 120 + 10 = 161.
            const int x = 30 + 1 + 20 * j + 10, y = 1 + 20 * i + 10;
            const rgb8 want{30 * j, 40 * i, 200};
            EXPECT_TRUE(orvex_test::close_to(pixel(d, x, y), want, 1))
                << j << " " << i << " " << describe(pixel(d, x, y));
        }
}

TEST_F(Orvex_Render, backdrop_markers_on_or_outside_the_edge_are_not_drawn) {
    // In the 64 x 64 context 0 and 64 are the edges themselves. A marker centred there is left out
    // whole, even though part of it would reach into the picture.
    struct marker_case {
        double x, y;
        bool drawn;
    } cases[] = {{20, 20, true}, {0, 20, false}, {-5, 20, false}, {20, 0, false}, {64, 20, false}};
    for (const auto& c : cases) {
        // The unit matrices are left in place, so the marker itself has to turn its window
        // position into one GL can use. A clear value of 0.5 falls between 127 and 128, hence the
        // tolerance of 2 in the count below.
        const ui::dib d = drawn_alone(0.5f, false, [&] { draw_backdrop_marker(c.x, c.y, 3); });
        ASSERT_TRUE(d.valid());
        int marked = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                marked += !orvex_test::close_to(pixel(d, x, y), {128, 128, 128}, 2);
        EXPECT_EQ(marked > 0, c.drawn) << c.x << " " << c.y;
        if (c.drawn)
            EXPECT_TRUE(orvex_test::close_to(pixel(d, 20, 20), {255, 255, 255}, 2));
    }
}

TEST_F(Orvex_Render, the_spectrum_bar_step_runs_only_when_idle_and_still) {
    add_block(doc->master, 3, 2, 0, 0);
    show("Cp");
    ViewInteraction& vi = view_interaction();
    vi.spectrum_bar_on = true;
    struct bar_case {
        MouseMode mode;
        unsigned flags;
        bool drawn;
    } cases[] = {{MouseMode::Idle, 0, true},
                 {MouseMode::Rotate, 0, false},
                 {MouseMode::Idle, 1, false},
                 {MouseMode::Chart, 0, false}};
    for (const auto& c : cases) {
        // Cleared before each frame, so a true value afterwards can only come from that frame and
        // not from the case before.
        vi.spectrum_bar_drawn = false;
        view->mouse_mode = c.mode;
        vi.last_move_flags = c.flags;
        frame();
        EXPECT_EQ(vi.spectrum_bar_drawn, c.drawn) << int(c.mode) << " " << c.flags;
    }
    view->mouse_mode = MouseMode::Idle;
    vi.last_move_flags = 0;
    vi.spectrum_bar_on = false;
    // Set by hand, so the frame with the bar off has to clear it; leaving it untouched would fail
    // the check.
    vi.spectrum_bar_drawn = true;
    frame();
    EXPECT_FALSE(vi.spectrum_bar_drawn);
    EXPECT_FALSE(doc->field_draw.spectrum_drawn);
}

TEST_F(Orvex_Render, skipping_unchanged_rebuilds_gives_the_same_frames) {
    add_block(doc->master, 6, 4, 0, 0);
    show("Cp");
    // The 6 x 4 block has values 0 to 23, so the palette spans them exactly.
    appearance_options().palette.set_range(0, 23);
    view_interaction().spectrum_bar_on = true;
    std::vector<ui::dib> frames[2];
    int rebuilds[2];
    for (int skip = 0; skip < 2; ++skip) {
        // Pass 0 rebuilds for every bar frame and pass 1 skips where nothing changed. The counter
        // starts from zero in both.
        view->skip_unchanged_rebuild = skip == 1;
        view->rebuilds_for_bar = 0;
        for (int i = 0; i < 10; ++i) {
            // A skipping view that misses this change would keep drawing the old colours, and
            // frame 4 would differ from the plain pass.
            if (i == 4) // the range changes once on the way
                appearance_options().palette.set_range(-5, 30);
            frames[skip].push_back(frame());
        }
        rebuilds[skip] = view->rebuilds_for_bar;
        // The range goes back before the rebuild, so the second pass starts from the same lists as
        // the first and not from those of -5 to 30.
        appearance_options().palette.set_range(0, 23);
        doc->field_draw.rebuild();
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(frames[0][size_t(i)].bits, frames[1][size_t(i)].bits) << i;
    EXPECT_EQ(rebuilds[0], 10);
    EXPECT_LT(rebuilds[1], 10);
    std::printf("bar frames: %d rebuilds plain, %d skipping\n", rebuilds[0], rebuilds[1]);
}

TEST_F(Orvex_Render, one_selection_list_draws_what_a_selection_in_every_list_draws) {
    // Blocks of odd sizes side by side, one of them hidden, random nodes selected.
    std::mt19937 random(1083);
    qor::FieldMaster<V>& m = doc->master;
    const ui::size sizes[] = {{3, 5}, {9, 1}, {7, 7}, {1, 3}, {11, 5}};
    double x0 = 0;
    for (const ui::size s : sizes) {
        // The count is read before the block is added, so the block named "off" is the fourth, the
        // 1 x 3 one. After the call the new block is number blocks_number() - 1.
        add_block(m, s.cx, s.cy, 0.1 * m.blocks_number(), 0, m.blocks_number() == 3 ? "off" : "");
        for (int i = 0; i < s.cx * s.cy; ++i)
            m.nodes[m.blocks_number() - 1].data[i].x += x0;
        // A block of cx nodes is cx - 1 wide, so the next one starts 1.5 units after its last
        // column and the blocks don't overlap in x.
        x0 += s.cx + 0.5;
    }
    qor::add_cleared_selection(m);
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int i = 0; i < m.nodes[b].size; ++i)
            if (random() % 3 == 0)
                qor::select_node(m, b, i);
    for (const char* function : {"", "Cp"}) {
        ui::dib frames[2];
        for (const bool each : {true, false}) {
            // Must be set before show(), which makes the lists. The flag also serves as the index:
            // frames[1] has the selection in each list, frames[0] in one list.
            doc->field_draw.selection_in_each_list = each;
            show(function);
            doc->field_draw.axes_tripod = false;
            frames[each] = frame();
        }
        EXPECT_EQ(frames[0].bits, frames[1].bits) << function;
        // Two failed renders would have equal, empty bits, so the comparison needs at least one
        // valid frame to mean something.
        EXPECT_TRUE(frames[0].valid());
    }
    doc->field_draw.selection_in_each_list = false;
}

TEST_F(Orvex_Render, the_array_lists_draw_what_the_plain_lists_draw) {
    // Jittered grids of odd sizes and the same cut into triangles (diagonals
    // both ways), values with gaps, the camera turned so that back faces show.
    std::mt19937 random(8383);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    qor::FieldMaster<V>& m = doc->master;
    // The 9 x 1 and 1 x 5 blocks have no cells at all, and the 2 x 2 one has a single cell cut in
    // two.
    const struct {
        int ni, nj;
        bool triangles;
    } blocks[] = {{9, 1, false}, {1, 5, false}, {7, 3, false}, {13, 11, false},
                  {5, 4, true},  {17, 9, true}, {2, 2, true}};
    double x0 = 0, y0 = 0;
    for (const auto& k : blocks) {
        // Starts a new row once x0 has passed 20. The 13 x 11 block begins at exactly 20 and still
        // joins the first row; the 5 x 4 block after it wraps to x0 = 0, y0 = 12. The tallest
        // block is 10 high, so rows 12 apart stay separate even with the jitter.
        if (x0 > 20)
            x0 = 0, y0 += 12;
        add_block(m, k.ni, k.nj, 0, 0);
        const int b = m.blocks_number() - 1;
        auto* cp = static_cast<orvex_test::scalar_field*>(m.fields[size_t(m.field_index("Cp"))]);
        for (int i = 0; i < k.ni * k.nj; ++i) {
            V& p = m.nodes[b].data[i];
            p = V(x0 + p.x + jitter(random), y0 + p.y + jitter(random), 2 * jitter(random));
            // About one value in seven is missing. The others are 20 * 0.3 at most, so between -6
            // and 6, the palette range set below.
            cp->value_at(b, i) = random() % 7 == 0 ? -1e10 : 20 * jitter(random);
        }
        x0 += k.ni + 1;
        if (!k.triangles)
            continue;
        // Two triangles for each grid cell: a 5 x 4 block has 4 * 3 cells and so 24 triangles. The
        // loop below fills exactly that many.
        auto* cells = new qor::UnstructMeshElement<3>(2 * (k.ni - 1) * (k.nj - 1), -1);
        size_t e = 0;
        for (int j = 0; j + 1 < k.nj; ++j)
            for (int i = 0; i + 1 < k.ni; ++i) {
                const int a = i + j * k.ni, c = a + k.ni;
                // Odd cells are cut from a + 1 to c, even ones from a to c + 1. In the 5 wide
                // block cell (0, 0) gives triangles 0, 6, 5 and 0, 1, 6. All four kinds run the
                // same way round, so front and back faces are the same for the whole block.
                if ((i + j) % 2)
                    cells->elements[e++] = {a, a + 1, c}, cells->elements[e++] = {a + 1, c + 1, c};
                else
                    cells->elements[e++] = {a, c + 1, c}, cells->elements[e++] = {a, a + 1, c + 1};
            }
        m.set_topology(b, cells);
    }
    const struct {
        int front, back;
    } modes[] = {{0, 0}, {1, 1}, {2, 0}, {0, 1}};
    int compared = 0, surface = 0;
    for (const char* function : {"", "Cp", "blocks"}) {
        for (const auto& mode : modes) {
            // Every other comparison is in perspective. There are four modes for each function, so
            // a given mode has the same projection each time: the first and third parallel, the
            // second and fourth perspective.
            const bool perspective = compared % 2;
            ui::dib frames[2];
            for (const bool plain : {true, false}) {
                // "blocks" is not a field function but stands for colouring with show_blocks on
                // and no function. Everything is set anew for each picture of a pair, since show()
                // resets the drawing state.
                show(std::string(function) == "blocks" ? "" : function);
                fieldDraw& fd = doc->field_draw;
                fd.show_blocks = std::string(function) == "blocks";
                fd.axes_tripod = false;
                fd.plain_lists = plain;
                appearance_options().palette.set_range(-6, 6);
                appearance_options().front = mode.front;
                appearance_options().back = mode.back;
                // show() has already made lists with the earlier settings, so the appearance and
                // then the lists have to be redone before the picture, or plain_lists and the
                // palette would not reach it.
                fd.apply_appearance();
                fd.rebuild();
                doc->view.set_projection_mode(!perspective);
                doc->view.rotate_xyz(35, -150, 20, false);
                EXPECT_EQ(view->render_picture(331, 217, frames[plain]), "");
            }
            EXPECT_EQ(frames[0].bits, frames[1].bits)
                << function << " front " << mode.front << " back " << mode.back;
            // Each frame shows the field, not only the background.
            int shown = 0;
            for (int y = 0; y < 217; ++y)
                for (int x = 0; x < 331; ++x)
                    shown += !orvex_test::close_to(pixel(frames[0], x, y), background, 0);
            EXPECT_GT(shown, 1000) << function << " front " << mode.front;
            surface += shown;
            ++compared;
        }
    }
    doc->field_draw.plain_lists = false;
    std::printf("array lists: %d frames compared, %d field pixels in them\n", compared, surface);
}

TEST_F(Orvex_Render, the_vector_grid_keeps_the_nodes_the_plain_search_keeps) {
    // Jittered blocks of odd sizes, some nodes doubled, normals up, down or
    // anywhere; the frames and then every mask must be the plain search's.
    std::mt19937 random(83);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), unit(-1, 1);
    qor::FieldMaster<V>& m = doc->master;
    const ui::size sizes[] = {{1, 1}, {7, 3}, {33, 17}, {5, 41}};
    for (const ui::size s : sizes)
        add_block(m, s.cx, s.cy, 0, 0);
    for (const char* name : {"Vx", "Vy", "Vz"})
        m.add_double_field()->set_name(name);
    m.add_vector_field()->set_name("$_N");
    const int kn = m.field_index("$_N");
    for (int b = 0; b < m.blocks_number(); ++b) {
        for (const char* name : {"Vx", "Vy", "Vz", "$_N"})
            m.allocate_field_block(m.field_index(name), b);
        auto* normals = static_cast<qor::Field<V, V>*>(m.fields[size_t(kn)]);
        for (int i = 0; i < m.nodes[b].size; ++i) {
            V& p = m.nodes[b].data[i];
            // Nodes 4, 13, 22 and so on take the finished position of the node before them, which
            // gives pairs at distance zero. The first such index is 4, so i - 1 is always a valid
            // node.
            p = i % 9 == 4 ? m.nodes[b].data[i - 1]
                           : V(p.x * 0.37 + jitter(random), p.y * 0.37 + jitter(random),
                               0.5 * jitter(random));
            // Neighbours may face the same way, opposite ways or anywhere, so the thinning is
            // tried with normals that agree and with ones that don't.
            const int kind = int(random() % 3);
            normals->value_at(b, i) = kind == 0   ? V(0, 0, 1)
                                      : kind == 1 ? V(0, 0, -1)
                                                  : V(unit(random), unit(random), unit(random));
            for (const char* name : {"Vx", "Vy", "Vz"})
                static_cast<orvex_test::scalar_field*>(m.fields[size_t(m.field_index(name))])
                    ->value_at(b, i) = 0.05 * unit(random);
        }
    }
    fieldDraw& fd = show_vectors("Cp", 1);
    // The thinning functions write into the shared cache. The masks are returned by value, so the
    // next call can't change a result kept for comparison.
    auto masks_of = [&](void (*thin)(fieldDraw&, double), double spacing) {
        thin(fd, spacing);
        return vector_sample_cache().masks;
    };
    for (const double spacing : {2.0, 7.5}) {
        fd.vector_spacing = spacing;
        // The plain search's masks are planted together with their key, so the view finds a cache
        // that matches its spacing and draws with them instead of thinning.
        vector_sample_cache().masks = masks_of(thin_vector_nodes_plain, spacing);
        vector_sample_cache().key = spacing;
        const ui::dib plain = frame();
        // Emptied so that the view can't reuse the planted masks; otherwise both frames would come
        // from the same masks and the comparison would prove nothing.
        vector_sample_cache() = vector_masks();
        const ui::dib grid = frame(); // the view thins anew
        EXPECT_EQ(plain.bits, grid.bits) << spacing;
    }
    // Infinite and missing coordinates are near nothing in both.
    m.nodes[2].data[10].x = std::nan("");
    m.nodes[2].data[11].y = HUGE_VAL;
    m.nodes[3].data[0].z = -HUGE_VAL;
    size_t kept = 0, nodes = 0;
    for (const double spacing : {0.0, 0.3, 1.0, 2.0, 5.0, 13.0, 60.0, 250.0}) {
        const auto plain = masks_of(thin_vector_nodes_plain, spacing);
        EXPECT_EQ(masks_of(thin_vector_nodes, spacing), plain) << spacing;
        for (const auto& mask : plain) {
            kept += size_t(std::count(mask.begin(), mask.end(), true));
            nodes += mask.size();
        }
    }
    // If no node were ever dropped, the two searches would agree trivially. The four blocks have 1
    // + 21 + 561 + 205 = 788 nodes, so eight spacings look at 6304.
    EXPECT_LT(kept, nodes);
    std::printf("vector masks: %zu of %zu nodes kept over eight spacings\n", kept, nodes);
}

TEST_F(Orvex_Render, the_print_bitmap_fits_the_page_and_is_halved_while_too_large) {
    // The window's shape is first fitted to the page: 800 x 600 on 4800 x 6600 grows 6 times to
    // 4800 x 3600, then is halved once. 100 x 100 on the square page goes 20000, 10000, 5000,
    // 2500, where it is small enough. 600 x 800 on 2480 x 1000 is held by the height, at 1.25
    // times. A preview keeps the window's own size.
    struct size_case {
        int cw, ch, pw, ph;
        bool preview;
        int w, h;
    } cases[] = {
        {800, 600, 4800, 6600, false, 2400, 1800},
        {800, 600, 4800, 6600, true, 800, 600},
        {600, 800, 2480, 1000, false, 750, 1000},
        {100, 100, 20000, 20000, false, 2500, 2500},
    };
    for (const auto& c : cases) {
        const ui::size s = OpenGLView::bitmap_size(c.cw, c.ch, c.pw, c.ph, c.preview);
        EXPECT_EQ(s, (ui::size{c.w, c.h})) << c.cw << "x" << c.ch << " on " << c.pw << "x" << c.ph;
    }
    // The bitmap is enlarged to the page and centred: 2400 x 1800 doubles to 4800 x 3600, leaving
    // (6600 - 3600) / 2 = 1500 above and below. In the next case the height already fits, so the
    // scale stays 1 and the side margin is (2480 - 750) / 2 = 865.
    EXPECT_EQ(OpenGLView::page_rect(2400, 1800, 4800, 6600), (ui::rect{0, 1500, 4800, 5100}));
    EXPECT_EQ(OpenGLView::page_rect(750, 1000, 2480, 1000), (ui::rect{865, 0, 1615, 1000}));
}

TEST_F(Orvex_Render, the_first_failure_is_the_one_kept) {
    EXPECT_EQ(view->gl_error(), "No Error");
    view->set_gl_error(OpenGLView::error_texts[5]);
    // The second text must not replace the first; only the change from "No Error" is taken.
    view->set_gl_error(OpenGLView::error_texts[7]);
    EXPECT_EQ(view->gl_error(), "wglMakeCurrent failed");
}

TEST_F(Orvex_Render, pictures_are_written_as_png_or_bmp_at_the_size_asked) {
    add_block(doc->master, 3, 2, 0, 0);
    show("Cp");
    const std::string png = home / "view.png", bmp = home / "view.bmp";
    view->export_picture(png, 64, 48);
    view->export_picture(bmp);
    const varnok_test::png_picture p(png);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.width(), 64);
    EXPECT_EQ(p.height(), 48);
    // A BMP file starts with the two letters BM.
    EXPECT_EQ(varnok_test::read_file(bmp).substr(0, 2), "BM");
    // A missing folder is not created; the failure reaches the caller as an exception.
    EXPECT_THROW(view->export_picture(home / "no/such/folder/x.png"), qor::FileError);
}

} // namespace

namespace {

// The program started with a script and no display, beside the same render
// made in this process.
TEST_F(Orvex_Render, a_script_writes_the_picture_the_view_draws) {
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    const std::string files = program.root / "files";
    std::filesystem::create_directories(files);
    // A model apart from doc->master, because the document has to get its field by opening the
    // file, just as the program does.
    qor::FieldMaster<V> m;
    add_block(m, 3, 2, 0, 0);
    add_block(m, 4, 3, 0.5, 10);
    for (int i = 0; i < 12; ++i)
        m.nodes[1].data[i].x += 2.5;
    // Both processes read this one file, so the rounding to six decimals is the same for both and
    // can't cause a difference between the pictures.
    write_field_xml(files + "/grid.xyz", m, qor::ambient_flow<double>(),
                    qor::mesh_features<double>(), 6, std::ios::fixed);
    // The script is started as ../files/run.txt, yet view.png is read back from files, so names
    // inside a script count from the script's own folder.
    std::ofstream(files + "/run.txt") << "file grid.xyz\n"
                                         "menu File/Open...\n"
                                         "picture view.png 640 480\n";
    std::ofstream(files + "/empty.txt") << "picture empty.png\n";
    const varnok_test::run_result r = varnok_test::run(program, {"--script", "../files/run.txt"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    const varnok_test::run_result e =
        varnok_test::run(program, {"--script", "../files/empty.txt"}, true);
    ASSERT_EQ(e.status, 0) << e.err;

    ASSERT_TRUE(doc->on_open_document(files + "/grid.xyz"));
    // The window gets the size the script asks for, so both pictures have the same proportions and
    // pixel grid.
    view->place({0, 0, 640, 480});
    const std::string here = home / "here.png";
    view->export_picture(here);
    const varnok_test::png_picture script(files + "/view.png"), own(here);
    ASSERT_TRUE(script.ok() && own.ok());
    ASSERT_EQ(script.width(), 640);
    ASSERT_EQ(script.height(), 480);
    // The number of field probes guards against two blank pictures that agree. The loops make 69 *
    // 92 = 6348 probes.
    int differ = 0, field = 0;
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) {
            differ += script.at(x, y) != own.at(x, y);
            field += script.at(x, y) != ui::rgb(0, 51, 115);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(field, 100) << "the field is in the picture";
    std::printf("script picture: %d of %d probes on the field, %d differ\n", field,
                (480 / 7 + 1) * (640 / 7 + 1), differ);

    const varnok_test::png_picture empty(files + "/empty.png");
    ASSERT_TRUE(empty.ok());
    // No file was opened, so the frame holds nothing but the clear colour, and the match is exact.
    for (int y = 0; y < empty.height(); y += 11)
        for (int x = 0; x < empty.width(); x += 11)
            ASSERT_EQ(empty.at(x, y), ui::rgb(0, 51, 115)) << x << " " << y;
}

} // namespace

namespace {

double relative_gap(const qor::matrix4& ours, const double* gl) {
    double worst = 0;
    for (int i = 0; i < 16; ++i) {
        // Entries larger than 1 are compared relative to their size, smaller ones by plain
        // difference, so a zero entry neither divides by zero nor inflates the gap. Both matrices
        // are walked with the same index, so ours must be stored in GL's column order.
        const double scale = std::max(1.0, std::abs(gl[i]));
        worst = std::max(worst, std::abs(ours[size_t(i)] - gl[i]) / scale);
    }
    return worst;
}

// The camera's own matrices against GL's for the same calls.
TEST(Orvex_CameraGl, the_matrices_agree_with_gl_within_single_precision) {
    ui::gl_offscreen gl(80, 60);
    ASSERT_TRUE(gl.begin()) << gl.error();
    install_camera_gl_hooks();
    struct camera_case {
        bool orthographic;
        double size, zoom, pan_x, pan_y;
        double a, b, g; // rotate_xyz
    } cases[] = {
        {true, 2, 1, 0, 0, 0, 0, 0},
        {false, 2, 1, 0, 0, 20, 30, 40},
        {true, 0.37, 0.25, 13, -7, -100, 45, 170},
        {false, 1234.5, 3, -40, 22, 5, -80, 1},
    };
    double worst = 0;
    for (const auto& c : cases) {
        qor::field_viewing<double> v;
        v.fit(V(1, -2, 3), c.size);
        v.reset_view();
        v.projection = c.orthographic;
        v.set_viewport(80, 60);
        v.x_scroll = c.pan_x;
        v.y_scroll = c.pan_y;
        v.set_zoom(c.zoom);
        v.rotate_xyz(c.a, c.b, c.g, false);
        v.apply_model_view();

        // s is half the height seen and e half the width, s * 80 / 60. The perspective has a 30
        // degree opening, of which t is the tangent of half.
        const double s = c.size, e = s * v.aspect, t = std::tan(15 * std::acos(-1.0) / 180);
        // Turns a scroll in pixels into model units, the view being 2 * e wide over 80 pixels. In
        // the third case e is 0.4933, so 13 pixels are 0.1603 and the left edge is (0.1603 -
        // 0.4933) * 0.25 = -0.083. A smaller zoom therefore shows a smaller part.
        const double px = c.pan_x * 2 * e / 80, py = c.pan_y * 2 * s / 60;
        double l = (px - e) * c.zoom, r = (px + e) * c.zoom, bo = (py - s) * c.zoom,
               to = (py + s) * c.zoom;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (c.orthographic) {
            glOrtho(l, r, bo, to, v.z_near, v.z_far);
        } else {
            // glFrustum wants the extents on the near plane. The half height there is t * z_near,
            // so k scales extents measured with a half height of s down to it.
            const double k = t * v.z_near / s;
            glFrustum(l * k, r * k, bo * k, to * k, v.z_near, v.z_far);
        }
        double m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        worst = std::max(worst, relative_gap(v.record.projection, m));

        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // GL applies the last call to a point first: the centre (1, -2, 3) moves to the origin,
        // then come the turns about x, y and z, then first_translate, and last the way back to the
        // centre.
        glTranslated(1, -2, 3);
        glTranslated(v.first_translate.x, v.first_translate.y, v.first_translate.z);
        glRotated(c.g, 0, 0, 1);
        glRotated(c.b, 0, 1, 0);
        glRotated(c.a, 1, 0, 0);
        glTranslated(-1, 2, -3);
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        worst = std::max(worst, relative_gap(v.record.model_view, m));
    }
    gl.end();
    // The hooks are taken out again, so camera calls in later tests don't go through them after
    // this context has ended.
    qor::field_viewing_hooks() = nullptr;
    std::printf("largest relative gap to GL's matrices: %.3g\n", worst);
    EXPECT_LT(worst, 1e-6);
}

} // namespace

namespace {

TEST_F(Orvex_Render, printing_and_preview_put_the_frame_on_the_page) {
    add_block(doc->master, 3, 2, 0, 0);
    show("");
    ASSERT_TRUE(view->print_to(home / "view.pdf"));
    EXPECT_GT(varnok_test::read_file(home / "view.pdf").size(), 1000u);
    view->on_file_print_preview();
    // Asserted before the pointer is used, as is the page count before page 0 is taken.
    ASSERT_NE(view->preview(), nullptr);
    ASSERT_GE(view->preview()->page_count(), 1);
    const ui::dib& page = view->preview()->page(0);
    // The page's middle shows the field, its top and bottom stay paper.
    const rgb8 middle = pixel(page, page.width() / 2, page.height() / 2);
    // Rows count from the bottom, so height() - 2 is just below the upper edge. The 2 to 1 frame
    // leaves bands of blank paper above and below itself there.
    const rgb8 top = pixel(page, page.width() / 2, page.height() - 2);
    EXPECT_FALSE(orvex_test::close_to(middle, {255, 255, 255}, 8)) << describe(middle);
    EXPECT_TRUE(orvex_test::close_to(top, {255, 255, 255}, 8)) << describe(top);
    EXPECT_EQ(view->gl_error(), "No Error");
    // The window's camera is as it was.
    EXPECT_DOUBLE_EQ(doc->view.aspect, 2);
}

} // namespace
