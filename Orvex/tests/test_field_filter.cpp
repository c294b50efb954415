// The field filter on small masters built in code: the main cases, the chosen
// behaviour where the plain description falls short, and the fast forms
// against the plain ones on random fields.
#include "filter_fixture.h"

#include "orvex/field_filter_plain.h"

#include "algorithms/core/row_workers.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace filter_test;

double clamp_to(double v, double lo, double hi) {
    return v > hi ? hi : v < lo ? lo : v;
}

std::vector<double> counting(int n, double base = 0) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(base + i);
    return v;
}

// The three small fields: a 4 x 3 structured block, a triangle block, and two
// blocks sharing an edge.
void four_by_three(filter_master &m) {
    add_grid(m, 4, 3, counting(12));
}
void triangle_block(filter_master &m) {
    add_block(m, grid_points(3, 3), triangles_of(3, 3), counting(9, 1));
}
void two_blocks(filter_master &m) {
    add_grid(m, 2, 2, {0, 0, 0, 0});
    add_grid(m, 2, 2, {10, 10, 10, 10}, V(1, 0, 0));
}

TEST(Orvex_FieldFilter, small_fields_table) {
    using builder = std::function<void(filter_master &)>;
    const struct {
        const char *name;
        builder build;
        bool shared_edge;
    } fields[] = {{"4 x 3", four_by_three, false},
                  {"triangles", triangle_block, false},
                  {"two blocks", two_blocks, true}};
    // Each row: the parameters and what becomes of a value v.
    const struct {
        const char *what;
        int n_max;
        double radius;
        int method;
        bool across;
        bool clamped;            // true: v clamped into [2, 9]; false: v unchanged
        bool shared_edge = true; // also on the two blocks (whose border nodes coincide)
    } rows[] = {
        {"N max 1, mesh, Flat: own value clamped", 1, 5, 0, false, true},
        {"N max 1, mesh, Gauss: unchanged", 1, 5, 1, false, false},
        {"R max 0, mesh, Flat: as N max 1", 10, 0, 0, false, true},
        {"R max 0, mesh, Gauss: as N max 1", 10, 0, 1, false, false},
        {"R max 0, radius: nothing changes", 10, 0, 0, true, false},
        {"N max 1, radius, Gauss: the one entry unclamped", 1, 5, 1, true, false, false},
        {"N max 1, radius, Flat: the one entry clamped", 1, 5, 0, true, true, false},
    };
    for (const auto &f : fields)
        for (const auto &r : rows) {
            if (f.shared_edge && !r.shared_edge)
                continue;
            SCOPED_TRACE(std::string(f.name) + ": " + r.what);
            filter_master m;
            f.build(m);
            const std::vector<double> before = all_values(m);
            FilterParams p;
            p.maxNeighbours = r.n_max;
            p.radius = r.radius;
            p.method = r.method;
            p.acrossBlocks = r.across;
            p.functionMin = 2;
            p.functionMax = 9;
            filter_field(m, cp(m), p, -1);
            std::vector<double> expected = before;
            if (r.clamped)
                for (double &v : expected)
                    v = clamp_to(v, 2, 9);
            EXPECT_EQ(all_values(m), expected);
        }
}

// Coincident border nodes are neighbours; the later block reads the earlier
// block's filtered values.
TEST(Orvex_FieldFilter, across_blocks_smooths_the_shared_border) {
    filter_master m;
    two_blocks(m);
    FilterParams p;
    p.radius = 0.5;
    p.acrossBlocks = true;
    filter_field(m, cp(m), p, -1);
    EXPECT_EQ(values(m, 0), (std::vector<double>{0, 5, 0, 5}));
    EXPECT_EQ(values(m, 1), (std::vector<double>{7.5, 10, 7.5, 10}));
    // Block 1 alone reads block 0 as it is.
    filter_master one;
    two_blocks(one);
    filter_field(one, cp(one), p, 1);
    EXPECT_EQ(values(one, 0), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(values(one, 1), (std::vector<double>{5, 10, 5, 10}));
}

// Nodes a to e at squared distances 4, 1, 1, 0, 1 from d.
TEST(Orvex_FieldFilter, radius_search_keeps_the_exchange_sorts_order) {
    filter_master m;
    add_block(m, {V(2, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 0), V(-1, 0, 0)}, nullptr,
              counting(5));
    FilterParams p;
    p.radius = 3;
    p.maxNeighbours = 2;
    std::vector<FilterNeighbour> out;
    find_filter_neighbours(m, 0, 3, p, out);
    EXPECT_EQ(out, (std::vector<FilterNeighbour>{{0, 3, 0}, {0, 2, 1}})) << "d then c, not b";
    filter_plain::find_filter_neighbours(m, 0, 3, p, out);
    EXPECT_EQ(out, (std::vector<FilterNeighbour>{{0, 3, 0}, {0, 2, 1}}));
    // With room for all they stay in scan order: the node itself is not first.
    p.maxNeighbours = 5;
    find_filter_neighbours(m, 0, 3, p, out);
    EXPECT_EQ(
        out, (std::vector<FilterNeighbour>{{0, 0, 4}, {0, 1, 1}, {0, 2, 1}, {0, 3, 0}, {0, 4, 1}}));
}

TEST(Orvex_FieldFilter, minimum_above_maximum_tests_the_maximum_first) {
    filter_master m;
    add_grid(m, 3, 1, {0.5, 1, 7});
    FilterParams p;
    p.maxNeighbours = 1;
    p.functionMax = 1;
    p.functionMin = 5;
    filter_field(m, cp(m), p, -1);
    EXPECT_EQ(values(m, 0), (std::vector<double>{5, 5, 1}));
}

TEST(Orvex_FieldFilter, angle_max_90_refuses_a_perpendicular_normal) {
    filter_master m;
    add_block(m, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, nullptr, counting(3),
              {V(0, 0, 1), V(1, 0, 0), V(1, 0, 1e-9)});
    FilterParams p;
    p.radius = 5;
    p.cosAngle = std::cos(90 * (std::acos(-1.0) / 180));
    std::vector<FilterNeighbour> out;
    find_filter_neighbours(m, 0, 0, p, out);
    EXPECT_EQ(out, (std::vector<FilterNeighbour>{{0, 0, 0}, {0, 2, 1}}));
}

// Only selected neighbours give values; a node without one keeps its value.
TEST(Orvex_FieldFilter, selection_is_the_only_source_of_values) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        filter_master m;
        add_grid(m, 3, 1, {0, 10, 20});
        qor::add_cleared_selection(m);
        qor::select_node(m, 0, 0);
        FilterParams p;
        p.radius = 1.5;
        p.method = method;
        filter_field(m, cp(m), p, -1);
        EXPECT_EQ(values(m, 0), (std::vector<double>{0, 0, 20}));
    }
}

// A neighbour on a block where the function has no data counts as no value.
TEST(Orvex_FieldFilter, decision_neighbour_on_a_block_without_data_has_no_value) {
    filter_master m;
    add_grid(m, 2, 2, {0, 4, 0, 4});
    add_grid(m, 2, 2, {}, V(1, 0, 0));
    FilterParams p;
    p.radius = 0.5;
    p.acrossBlocks = true;
    filter_field(m, cp(m), p, -1);
    EXPECT_EQ(values(m, 0), (std::vector<double>{0, 4, 0, 4}));
    EXPECT_TRUE(values(m, 1).empty());
}

// An empty list stops only its own node; R max 0 in radius mode changes nothing.
TEST(Orvex_FieldFilter, decision_empty_list_keeps_only_that_node) {
    filter_master m;
    add_block(m, grid_points(4, 1), new qor::StructMesh(4, 1), {0, 10, 20, 30},
              {V(0, 0, 1), V(0, 0, 0), V(0, 0, 1), V(0, 0, 1)});
    FilterParams p;
    p.radius = 1.5;
    p.acrossBlocks = true;
    p.cosAngle = 0.5; // node 1's zero normal fails even against itself
    filter_field(m, cp(m), p, -1);
    EXPECT_EQ(values(m, 0), (std::vector<double>{0, 10, 25, 25})) << "the nodes after 1 too";
    p.radius = 0;
    filter_field(m, cp(m), p, -1);
    EXPECT_EQ(values(m, 0), (std::vector<double>{0, 10, 25, 25}));
}

// A selection exists only when a block with nodes holds a selected node; a
// block without nodes stops nothing, and no "$_selection" means none.
TEST(Orvex_FieldFilter, decision_selection_and_normals_where_blocks_lack_them) {
    const struct {
        const char *what;
        bool selection_field, select_one;
        std::vector<double> expected;
    } cases[] = {
        {"no selection field", false, false, {5, 10, 15}},
        {"all flags clear", true, false, {5, 10, 15}},
        {"node 0 selected", true, true, {0, 0, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        filter_master m;
        m.set_nodes_number(0, 0); // a block without nodes first
        add_grid(m, 3, 1, {0, 10, 20});
        if (c.selection_field)
            qor::add_cleared_selection(m);
        if (c.select_one)
            qor::select_node(m, 1, 0);
        FilterParams p;
        p.radius = 1.5;
        filter_field(m, cp(m), p, -1);
        EXPECT_EQ(values(m, 1), c.expected);
    }
    // The mesh search on a block without "$_N": each list is the node alone.
    filter_master m;
    add_grid(m, 3, 1, {0, 10, 20});
    m.fields[size_t(m.field_index("$_N"))]->free_block(0);
    FilterParams p;
    p.radius = 1.5;
    p.functionMax = 15;
    filter_field(m, cp(m), p, -1);
    EXPECT_EQ(values(m, 0), (std::vector<double>{0, 10, 15}));
}

// Gauss over neighbours all at the node's place: each weighs 1.
TEST(Orvex_FieldFilter, decision_gauss_with_every_neighbour_at_distance_zero) {
    filter_master m;
    add_grid(m, 1, 1, {2});
    add_grid(m, 1, 1, {12});
    add_grid(m, 1, 1, {40});
    FilterParams p;
    p.method = 1;
    p.acrossBlocks = true;
    p.functionMax = 30;
    filter_field(m, cp(m), p, 0);
    EXPECT_EQ(values(m, 0), (std::vector<double>{(2 + 12 + 30) / 3.0}));
}

// Mended: Gauss with a single entry that has no value left the node without
// one; now the node keeps its value.
TEST(Orvex_FieldFilter, mended_gauss_single_entry_without_value_writes_none) {
    for (bool no_data : {false, true}) {
        SCOPED_TRACE(no_data ? "entry on a block without data" : "entry at -1e10");
        filter_master m;
        // Node 0's short normal fails against itself, passes against block 1's.
        add_block(m, {V(0, 0, 0)}, nullptr, {3}, {V(0, 0, 0.5)});
        add_block(m, {V(0.1, 0, 0)}, nullptr, no_data ? std::vector<double>{} : std::vector{-1e10},
                  {V(0, 0, 2)});
        FilterParams p;
        p.method = 1;
        p.acrossBlocks = true;
        filter_field(m, cp(m), p, 0);
        EXPECT_EQ(values(m, 0), (std::vector<double>{3}));
    }
}

TEST(Orvex_FieldFilter, progress_reaches_every_node_and_bad_input_changes_nothing) {
    filter_master m;
    four_by_three(m);
    two_blocks(m);
    std::int64_t last = -1, total = 0;
    filter_field(m, cp(m), FilterParams(), -1, [&](std::int64_t d, std::int64_t t) {
        EXPECT_GE(d, last);
        last = d;
        total = t;
    });
    EXPECT_EQ(total, 20);
    EXPECT_EQ(last, 20);
    const std::vector<double> before = all_values(m);
    filter_field(m, m.field_index("$_N"), FilterParams(), -1); // not a function
    filter_field(m, 99, FilterParams(), -1);
    filter_field(m, cp(m), FilterParams(), 7);
    EXPECT_EQ(all_values(m), before);
}

// The fast forms against the plain ones on random fields.
TEST(Orvex_FieldFilter, fast_lists_equal_the_plain_ones_on_random_fields) {
    int lists = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        filter_master m;
        random_field(m, seed, false);
        FilterParams p;
        p.radius = 0.5 + (seed % 5) * 0.6;
        p.maxNeighbours = int(1 + seed % 7 * 3);
        p.cosAngle = seed % 4 == 0 ? -1 : 0.9;
        for (bool across : {false, true}) {
            p.acrossBlocks = across;
            filter_search search(m, p);
            for (int b = 0; b < m.blocks_number(); ++b) {
                const bool mesh = search.start_block(b);
                std::vector<std::vector<int>> plain_adj(size_t(m.nodes[b].size));
                for (int i = 0; i < m.nodes[b].size; ++i) {
                    std::vector<int> fast_adj;
                    build_node_adjacency(m, b, i, fast_adj);
                    filter_plain::build_node_adjacency(m, b, i, plain_adj[size_t(i)]);
                    ASSERT_EQ(fast_adj, plain_adj[size_t(i)]) << seed << " " << b << " " << i;
                }
                for (int i = 0; i < m.nodes[b].size; ++i) {
                    std::vector<FilterNeighbour> plain, fast, single;
                    filter_plain::find_filter_neighbours(m, b, i, p, plain);
                    search.radius_neighbours(b, i, fast);
                    find_filter_neighbours(m, b, i, p, single);
                    ASSERT_EQ(fast, plain) << "radius " << seed << " " << b << " " << i;
                    ASSERT_EQ(single, plain);
                    filter_plain::grow_filter_neighbours(m, b, i, p, plain_adj, plain);
                    grow_filter_neighbours(m, b, i, p, plain_adj, single);
                    ASSERT_EQ(single, plain) << "mesh " << seed << " " << b << " " << i;
                    if (mesh) {
                        search.mesh_neighbours(i, fast);
                        ASSERT_EQ(fast, plain) << "mesh " << seed << " " << b << " " << i;
                    }
                    lists += int(plain.size());
                }
            }
        }
    }
    std::printf("neighbour entries compared: %d\n", lists);
}

TEST(Orvex_FieldFilter, fast_values_equal_the_plain_ones_on_random_fields) {
    int changed = 0;
    for (unsigned seed = 1; seed <= 60; ++seed)
        for (int method : {0, 1})
            for (bool across : {false, true}) {
                filter_master fast, plain;
                random_field(fast, seed, seed % 3 == 0);
                random_field(plain, seed, seed % 3 == 0);
                const std::vector<double> before = all_values(fast);
                FilterParams p;
                p.method = method;
                p.acrossBlocks = across;
                p.radius = 0.4 + (seed % 6) * 0.5;
                p.maxNeighbours = int(1 + seed % 5 * 4);
                p.cosAngle = seed % 2 ? 0.95 : 0.0;
                p.functionMin = -20 - double(seed % 3);
                p.functionMax = 30;
                const int block = seed % 4 == 0 ? int(seed / 4 % 2) : -1;
                filter_field(fast, cp(fast), p, block);
                filter_plain::filter_field(plain, cp(plain), p, block);
                ASSERT_EQ(all_values(fast), all_values(plain))
                    << "seed " << seed << " method " << method << " across " << across;
                const std::vector<double> after = all_values(fast);
                for (size_t i = 0; i < after.size(); ++i)
                    changed += after[i] != before[i];
            }
    std::printf("values changed by the filter and compared: %d\n", changed);
    EXPECT_GT(changed, 1000);
}

// A block large enough to be split into chunks filtered at the same time.
TEST(Orvex_FieldFilter, fast_values_equal_the_plain_ones_on_a_block_split_into_chunks) {
    for (bool across : {false, true}) {
        SCOPED_TRACE(across);
        filter_master fast, plain;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<V> points = grid_points(97, 61);
        std::vector<double> vals;
        for (V &p : points) {
            p = p + V(0.3 * u(rng), 0.3 * u(rng), 0.2 * u(rng));
            vals.push_back(u(rng) < 0.05 ? -1e10 : 10 * u(rng));
        }
        for (filter_master *m : {&fast, &plain}) {
            add_block(*m, points, new qor::StructMesh(97, 61), vals);
            m->compute_normals();
        }
        FilterParams p;
        p.acrossBlocks = across;
        p.radius = 2.2;
        p.maxNeighbours = 12;
        p.method = across ? 1 : 0;
        p.cosAngle = 0.97;
        algo::detail::force_row_workers(3); // the chunks on three workers
        filter_field(fast, cp(fast), p, -1);
        algo::detail::force_row_workers(0);
        filter_plain::filter_field(plain, cp(plain), p, -1);
        EXPECT_EQ(all_values(fast), all_values(plain));
        EXPECT_NE(all_values(fast), vals);
    }
}

} // namespace
