// What the display lists hold, recorded without a context: vertex colours,
// block colours, the mesh lines, the selected nodes and when lists are made.
#include "gl_recorder.h"
#include "orvex_fixture.h"

#include "orvex/dlg_options_appearance.h"
#include "orvex/field_draw.h"

#include "api/field_selection.h"

#include <gtest/gtest.h>

namespace {

using orvex_test::add_block;
using orvex_test::gl_recorder;
using orvex_test::V;

// The drawing reads program-wide families, appearance options and polygon modes, so the fixture
// copies the first two before a test changes them. Members are built in the order they are
// declared: home must exist before settings takes its path, and both stand before the saved
// copies. The family map is emptied after it has been copied, so each test starts without
// registered families.
struct Orvex_FieldLists : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    std::map<std::string, qor::Family> saved = qor::get_field_data().families;
    dlgOptionsAppearance saved_options = appearance_options();
    gl_recorder rec;
    Orvex_FieldLists() { qor::get_field_data().families.clear(); }
    // Families and options go back to their saved copies, while the polygon modes go back to a
    // newly built state instead of a saved one.
    ~Orvex_FieldLists() override {
        qor::get_field_data().families = saved;
        appearance_options() = saved_options;
        polygon_modes() = polygon_state();
    }
    // Three colours over 0 .. 3: red, green, blue.
    static palette three() {
        palette p;
        p.entries = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        // The range is part of what picks a colour: over 0 .. 3 a value of 0 is red, while over -3
        // .. 0 the same value is at the top and gives blue. The family case further down relies on
        // this.
        p.set_range(0, 3);
        return p;
    }
};

std::array<double, 3> rgb(const RGBA& c) { return {c.red, c.green, c.blue}; }

TEST_F(Orvex_FieldLists, block_colours_follow_the_index) {
    // Blocks 1 to 6 read as three bits, bit 0 red, bit 1 green and bit 2 blue, so 5 = 4 + 1 is red
    // with blue. Block 7 breaks the pattern with blue at 0.75, and higher blocks get fractions
    // such as 0.2 red for 8.
    struct colour_case {
        int block;
        double r, g, b;
    } cases[] = {
        {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 1, 1, 0}, {4, 0, 0, 1},
        {5, 1, 0, 1}, {6, 0, 1, 1}, {7, 1, 1, 0.75}, {8, 0.2, 0, 0}, {9, 1, 0, 0},
        {16, 1.0 / 3, 1.0 / 3, 0}, {32, 0.5, 0.5, 3.0 / 7},
    };
    for (const auto& c : cases) {
        const RGBA got = fieldDraw::block_colour(c.block);
        // Thirds and sevenths have no exact binary form, hence the small tolerance; alpha is
        // plainly 1 and is compared exactly.
        EXPECT_NEAR(got.red, c.r, 1e-15) << c.block;
        EXPECT_NEAR(got.green, c.g, 1e-15) << c.block;
        EXPECT_NEAR(got.blue, c.b, 1e-15) << c.block;
        EXPECT_EQ(got.alpha, 1) << c.block;
    }
}

TEST_F(Orvex_FieldLists, vertex_colours_take_the_first_rule_that_applies) {
    // No row expects the model colour. It differs from the wing's so that a fall through to the
    // wrong one would show.
    const RGBA model{0.9, 0.8, 0.7, 1}, wing{0.1, 0.2, 0.3, 1};
    const float dark[4] = {0, 0, 0, 1};
    struct colour_case {
        const char* what;
        bool show_blocks;
        const char* active;
        int from_family;
        const char* family_function;
        int no_shade;
        double value0;                 // Cp of node 0 (the others 1, 2, 3)
        std::array<double, 3> node0;   // the colour node 0 gets
        bool specular_follows;
    } cases[] = {
        {"show blocks", true, "Cp", 0, "", 1, 0, {1, 0, 0}, false},
        {"no active function", false, "", 0, "", 1, 0, rgb(wing), false},
        {"missing function", false, "gone", 0, "", 1, 0, rgb(wing), false},
        {"a palette value", false, "Cp", 0, "", 0, 0, {1, 0, 0}, false},
        {"no value takes the first colour", false, "Cp", 0, "", 0, -1e10, {1, 0, 0}, false},
        {"field from family", false, "Cp", 1, "Cp", 0, 0, {0, 0, 1}, false},
        {"family without function", false, "Cp", 1, "", 0, 0, rgb(wing), false},
        {"no shade field", false, "Cp", 0, "", 1, 0, {1, 0, 0}, true},
    };
    for (const auto& c : cases) {
        // The previous row left its own "wing" entry in the shared map, which must not carry over
        // into this one.
        qor::get_field_data().families.clear();
        qor::FieldMaster<V> m;
        add_block(m, 2, 2, 0, 0, "wing"); // block 0 of no use: block 1 is drawn
        add_block(m, 2, 2, 0, 0, "wing");
        auto* cp = static_cast<orvex_test::scalar_field*>(m.fields[size_t(m.field_index("Cp"))]);
        cp->value_at(1, 0) = c.value0;
        fieldDraw draw(&m); // reads the stored options: ours come after
        appearance_options().model = model;
        appearance_options().palette = three();
        // For the row without a value the range is widened to -2e10 .. 3. There -1e10 lies about
        // halfway and a plain lookup would give green, so the expected red shows that such a value
        // is handled apart from the range.
        appearance_options().palette.set_range(c.value0 <= -1e10 ? -2e10 : 0, 3);
        appearance_options().field_from_family = c.from_family;
        appearance_options().no_shade_field = c.no_shade;
        qor::Family f("wing", true, wing, 0);
        f.function_name = c.family_function;
        f.palette = three();
        f.min = -3; // the family's own range: node 0 at the top
        f.max = 0;
        // The family is registered before the rebuild because its colour, function and range are
        // looked up from this map by the block's family name.
        qor::get_field_data().families["wing"] = f;
        draw.show_blocks = c.show_blocks;
        draw.active_function = c.active;
        rec.clear();
        draw.rebuild();
        std::vector<orvex_test::recorded_vertex> block1;
        // Lists are numbered from 1 in block order, so block 1 is in list 2. Its 2 x 2 nodes make
        // one strip of four vertices, and that size is asserted before the second vertex is read.
        for (const auto& v : rec.of(GL_QUAD_STRIP))
            if (v.list == 2)
                block1.push_back(v);
        ASSERT_EQ(block1.size(), 4u) << c.what;
        // A strip goes (i, j + 1), (i, j): node 0 is the second vertex.
        const auto& v0 = block1[1];
        // GL keeps colours in single precision.
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(float(v0.colour[size_t(k)]), float(c.node0[size_t(k)])) << c.what;
        // Specular follows the vertex colour just in the row where a palette value is drawn with
        // no_shade set. Rows with no_shade set but a block or family colour keep the dark
        // specular.
        if (c.specular_follows)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(v0.specular[size_t(k)], float(c.node0[size_t(k)])) << c.what;
        else
            EXPECT_EQ(v0.specular, (std::array<float, 4>{dark[0], dark[1], dark[2], dark[3]}))
                << c.what;
    }
}

TEST_F(Orvex_FieldLists, lists_are_made_for_shown_blocks_only) {
    qor::FieldMaster<V> m;
    add_block(m, 3, 2, 0, 0);
    add_block(m, 2, 2, 0, 0, "tip");
    fieldDraw draw(&m);
    rec.clear();
    draw.rebuild();
    EXPECT_EQ(rec.lists, (std::vector<GLuint>{1}));
    // Numbers are reserved for both blocks although one list was made, so a block's list number
    // does not depend on which other blocks are shown.
    EXPECT_EQ(draw.list_count, 2);
    // The "tip" block was hidden because its family was not registered; this entry, with shown set
    // to true, is what brings it in.
    qor::get_field_data().families["tip"] = qor::Family("tip", true, {0, 0, 1, 1}, 0);
    rec.clear();
    draw.rebuild();
    // The whole reserved range goes in one call, first list 1 and count 2, even though list 2 had
    // not been made. The outer parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(rec.deleted, (std::vector<std::pair<GLuint, GLsizei>>{{1, 2}}));
    EXPECT_EQ(rec.lists, (std::vector<GLuint>{1, 2}));

    // Without blocks the old lists go and none is made.
    m.resize(0);
    rec.clear();
    draw.rebuild();
    EXPECT_EQ(rec.deleted, (std::vector<std::pair<GLuint, GLsizei>>{{1, 2}}));
    EXPECT_TRUE(rec.lists.empty());
    EXPECT_EQ(draw.list_count, 0);
}

TEST_F(Orvex_FieldLists, mesh_lines_come_with_front_both_and_a_single_row_has_one) {
    qor::FieldMaster<V> m;
    add_block(m, 4, 1, 0, 0);
    fieldDraw draw(&m);
    // 2 stands for Both: filled faces with the mesh lines compiled into the lists. Turning the
    // overlay on needs a rebuild, and the second apply finds nothing changed.
    appearance_options().front = 2;
    rec.clear();
    draw.apply_appearance();
    draw.apply_appearance();
    EXPECT_EQ(rec.lists.size(), 1u) << "Front = Both twice rebuilds once";
    EXPECT_TRUE(polygon_modes().mesh_overlay);
    EXPECT_EQ(polygon_modes().front, GLenum(GL_FILL));
    // A quad strip joins two neighbouring rows, so a block with a single row has none.
    EXPECT_EQ(rec.count(GL_QUAD_STRIP), 0);
    // One row line of four nodes; the four column strips hold one point each.
    EXPECT_EQ(rec.count(GL_LINE_STRIP), 5);
    // Four points from the row line and one from each of the four columns make 4 + 4 * 1 = 8.
    EXPECT_EQ(rec.of(GL_LINE_STRIP).size(), 8u);

    appearance_options().front = 1;
    appearance_options().back = 1;
    rec.clear();
    draw.apply_appearance();
    EXPECT_FALSE(polygon_modes().mesh_overlay);
    EXPECT_EQ(polygon_modes().front, GLenum(GL_LINE));
    EXPECT_EQ(polygon_modes().back, GLenum(GL_LINE));
    // Leaving Both changes what the list must hold, so it is made once more, this time without the
    // line strips.
    EXPECT_EQ(rec.lists.size(), 1u);
    EXPECT_EQ(rec.count(GL_LINE_STRIP), 0);
}

TEST_F(Orvex_FieldLists, selected_nodes_of_a_hidden_block_show_while_another_shows) {
    // Compiled into the shown block's list, or once into list 3 that it calls.
    for (const bool each : {true, false}) {
        SCOPED_TRACE(each ? "in each list" : "one list called");
        // The first pass ends with the base family hidden; without this the second pass would
        // start with no block shown.
        qor::get_field_data().families.clear();
        qor::FieldMaster<V> m;
        add_block(m, 2, 2, 5, 0, "hidden");
        add_block(m, 2, 2, 0, 0);
        qor::add_cleared_selection(m);
        // Node 3 of the 2 x 2 block is its far corner at x = 1, y = 1, in the plane z = 5, which
        // is the position checked below. The cleared selection has to be added before a node can
        // be marked.
        qor::select_node(m, 0, 3);
        fieldDraw draw(&m);
        draw.selection_in_each_list = each;
        rec.clear();
        draw.rebuild();
        const auto points = rec.of(GL_POINTS);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].list, each ? 2u : 3u);
        EXPECT_EQ(rec.calls, (each ? std::vector<std::pair<GLuint, GLuint>>{}
                                   : std::vector<std::pair<GLuint, GLuint>>{{2, 3}}));
        EXPECT_EQ(points[0].position[0], 1);
        EXPECT_EQ(points[0].position[1], 1);
        EXPECT_NEAR(points[0].position[2], 5 + 0.002 * draw.half_size, 1e-12); // lifted along z
        EXPECT_EQ(points[0].colour, (std::array<double, 3>{1, 0, 0}));

        // All hidden: no list draws them (the one list may be made, but nothing calls it).
        qor::get_field_data().families.at(qor::base_family_name()).shown = false;
        rec.clear();
        draw.rebuild();
        EXPECT_TRUE(rec.calls.empty());
        for (const auto& p : rec.of(GL_POINTS))
            EXPECT_EQ(p.list, 3u);
        EXPECT_EQ(rec.of(GL_POINTS).empty(), each);
        rec.clear();
        m.resize(0);
        draw.rebuild();
        // The shared selection list lies outside the range of the two block lists and therefore
        // needs a delete of its own, list 3 with count 1.
        EXPECT_EQ(rec.deleted, (each ? std::vector<std::pair<GLuint, GLsizei>>{{1, 2}}
                                     : std::vector<std::pair<GLuint, GLsizei>>{{1, 2}, {3, 1}}));
    }
}

TEST_F(Orvex_FieldLists, unstructured_blocks_skip_elements_with_corners_outside) {
    qor::FieldMaster<V> m;
    m.set_nodes_number(0, 4);
    for (int i = 0; i < 4; ++i)
        m.nodes[0].data[i] = V(i % 2, i / 2, 0);
    auto* cells = new qor::UnstructMeshElement<3>(2, -1);
    cells->elements[0] = {0, 1, 2};
    cells->elements[1] = {1, 3, 7}; // corner 7 is no node of the block
    m.set_topology(0, cells);
    fieldDraw draw(&m);
    // A polygon a triangle, or one batch of triangles from their second corner.
    for (const bool plain : {true, false}) {
        draw.plain_lists = plain;
        rec.clear();
        draw.rebuild();
        const GLenum mode = plain ? GL_POLYGON : GL_TRIANGLES;
        EXPECT_EQ(rec.count(mode), 1) << plain;
        const auto corners = rec.of(mode);
        ASSERT_EQ(corners.size(), 3u) << plain;
        // The x of the first corner tells the orders apart: a polygon starts at node 0 with x = 0,
        // the batch at node 1 with x = 1.
        EXPECT_EQ(corners[0].position[0], plain ? 0 : 1) << plain;
    }
}

} // namespace
