// The load integration: both passes on hand-checked surfaces, the choice of the
// function, absent values, the selection, mixed blocks and the hinge moment.
#include "tools/loads.h"
#include "tools_fixtures.h"

#include "api/generic_error.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace {

using namespace tools_test;
using tools::airdyn_par;
using tools::integrate_loads;
using tools::load_results;

// A refused integration fails the calling test but does not stop it; the default results are
// returned.
load_results pass(master_t &m, const airdyn_par &par, bool closed_loop) {
    load_results r;
    EXPECT_TRUE(integrate_loads(m, par, closed_loop, r));
    return r;
}

// Four nodes forming one cell of area 1 with its normal along +z, so a constant Cp of 1 gives the
// force (0, 0, -1).
master_t unit_square(const std::string &name = "Cp", double value = 1) {
    master_t m;
    plane(m, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    fill(m, name, 0, value);
    return m;
}

TEST(Loads_integrate, unit_square_in_both_passes) {
    shown_families shown;
    master_t m = unit_square();
    airdyn_par par;
    par.mach = 2;
    // With Mach 2 this is 0.7 * 2^2 = 2.8. The pass that is not closed also takes in the
    // undisturbed pressure, which adds 1 / q to Cp, so its Cm is -(1 + 1 / 2.8), about -1.357.
    const double q = 0.7 * 4;
    const load_results closed = pass(m, par, true), body = pass(m, par, false);
    EXPECT_EQ(closed.Ca, 0);
    EXPECT_EQ(closed.Cn, 0);
    EXPECT_EQ(closed.Cm, -1);
    EXPECT_DOUBLE_EQ(body.Cm, -(1 + 1 / q));
    // With no angles the flow axes are the field's.
    EXPECT_EQ(closed.Cx, closed.Ca);
    EXPECT_EQ(closed.Cy, closed.Cn);
    EXPECT_EQ(closed.Cz, closed.Cm);
    // The moment of (0, 0, -1) at (0.5, 0.5, 0) about the origin.
    EXPECT_DOUBLE_EQ(closed.Ma, -0.5);
    EXPECT_DOUBLE_EQ(closed.Mn, 0.5);
    EXPECT_EQ(closed.Mm, 0);
}

TEST(Loads_integrate, alpha_90_turns_the_axes_through_the_rounded_factor) {
    shown_families shown;
    master_t m;
    // The sloped edges give each cell the area vector (-0.5, -0.2, 1), so both Ca and Cn differ
    // from zero. On a flat plane the relative tolerances below would shrink to 0 and the checks
    // would mean nothing.
    plane(m, 0, 3, 2, V(0, 0, 0), V(1, 0, 0.5), V(0.2, 1, 0.3));
    fill(m, "Cp", 0, 0.7);
    airdyn_par par;
    par.alpha = 90;
    const load_results r = pass(m, par, true);
    ASSERT_NE(r.Ca, 0);
    ASSERT_NE(r.Cn, 0);
    EXPECT_NEAR(r.Cx, r.Cn, 1e-6 * std::abs(r.Cn));
    // Near but not equal: the factor from degrees to radians is rounded, so 90 degrees is not an
    // exact quarter turn. An exact swap of the axes would fail here.
    EXPECT_NE(r.Cx, r.Cn);
    EXPECT_NEAR(r.Cy, -r.Ca, 1e-6 * std::abs(r.Ca));
    EXPECT_NE(r.Cy, -r.Ca);
    EXPECT_EQ(r.Cz, r.Cm);
}

TEST(Loads_integrate, closed_cube_with_constant_cp_has_no_load) {
    shown_families shown;
    master_t m = cube(4, 0.37);
    airdyn_par par;
    // The area vectors of a closed surface add up to zero, so a constant pressure gives neither
    // force nor moment about any point. The focus is put well off centre to show this, and the
    // bound 1e-12 allows for rounding in the cancelling sums.
    par.focus_x = 0.3, par.focus_y = -2, par.focus_z = 5;
    par.mach = 0.6;
    for (bool closed : {false, true}) {
        const load_results r = pass(m, par, closed);
        for (double v : {r.Ca, r.Cn, r.Cm, r.Ma, r.Mn, r.Mm})
            EXPECT_NEAR(v, 0, 1e-12) << closed;
    }
}

TEST(Loads_integrate, pressure_uses_p_inf_only_without_a_coefficient) {
    shown_families shown;
    airdyn_par par;
    par.p_inf = 4;
    master_t m = unit_square("p", 2);
    // The pressure ratio is 2 / 4 = 0.5 and q is 0.7 with the default Mach number. The closed pass
    // takes (0.5 - 1) / 0.7, and the force against the normal turns the sign to plus; the other
    // pass takes 0.5 / 0.7 without the subtraction.
    EXPECT_DOUBLE_EQ(pass(m, par, true).Cm, 0.5 / 0.7);
    EXPECT_DOUBLE_EQ(pass(m, par, false).Cm, -0.5 / 0.7);
    // With both functions in the model the coefficient is preferred, and p with its p_inf no
    // longer counts.
    fill(m, "Cp", 0, 1);
    EXPECT_EQ(pass(m, par, true).Cm, -1);

    // A ratio needs no p_inf: (3 - 1) / 0.7 is used although p_inf is still 4.
    master_t ratio = unit_square("P/Poo", 3);
    EXPECT_DOUBLE_EQ(pass(ratio, par, true).Cm, -2 / 0.7);

    // Names are matched by case, so "cp" is not found. The refusal must leave the caller's results
    // as they were, which the 42 shows.
    master_t none = unit_square("cp", 1);
    load_results untouched;
    untouched.Ca = 42;
    EXPECT_FALSE(integrate_loads(none, par, true, untouched));
    EXPECT_EQ(untouched.Ca, 42);
}

TEST(Loads_integrate, absent_values_and_the_selection_choose_the_elements) {
    shown_families shown;
    airdyn_par par;
    master_t m;
    plane(m, 0, 3, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)); // two cells
    fill(m, "Cp", 0, 1);
    EXPECT_EQ(pass(m, par, true).Cm, -2);
    // Node 0 belongs to the first cell only, so that cell drops out and the second still gives -1.
    at(m, "Cp", 0, 0) = -1e10;
    EXPECT_EQ(pass(m, par, true).Cm, -1);
    // Just above the mark counts as a real value, so the test for absence here is much tighter
    // than a rough threshold would be.
    at(m, "Cp", 0, 0) = -1e10 + 1e-3;
    EXPECT_GT(pass(m, par, true).Cm, 1e8); // the huge mean takes part
    at(m, "Cp", 0, 0) = 1;

    flag_field *sel = add_selection(m);
    EXPECT_EQ(pass(m, par, true).Cm, -2); // nothing selected: every element
    // These are the four corners of the second cell. Nodes 1 and 4 belong to the first cell as
    // well, but half its corners is not enough for it to take part. The centre (1.5, 0.5, 0) of
    // the remaining cell gives the moments -0.5 and 1.5.
    for (int n : {1, 2, 4, 5})
        sel->blocks[0].data[n] = true;
    const load_results one = pass(m, par, true);
    EXPECT_EQ(one.Cm, -1);
    EXPECT_DOUBLE_EQ(one.Ma, -0.5);
    EXPECT_DOUBLE_EQ(one.Mn, 1.5);
}

TEST(Loads_integrate, mixed_block_kinds_each_by_their_own_topology) {
    shown_families shown;
    airdyn_par par;
    // The square and the triangle swap blocks 0 and 1 between the rounds, so a topology carried
    // over from the preceding block would change the sum in at least one order.
    for (bool triangles_first : {false, true}) {
        master_t m;
        const int s = triangles_first ? 1 : 0, t = 1 - s;
        plane(m, s, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
        elements<3>(m, t, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
        elements<4>(m, 2, {V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(0, 1, 0)}, {{0, 1, 2, 3}});
        for (int b = 0; b < 3; ++b)
            fill(m, "Cp", b, 1);
        // square 1, triangle 0.5, quadrilateral 2
        EXPECT_DOUBLE_EQ(pass(m, par, true).Cm, -3.5) << triangles_first;
    }
}

TEST(Loads_integrate, hidden_blocks_and_blocks_without_data_are_left_out) {
    shown_families shown;
    airdyn_par par;
    master_t m = unit_square();
    // Block 1 is hidden though it has values, and block 2 is visible but has none yet; only the
    // unit square of block 0 may count.
    plane(m, 1, 2, 2, V(0, 0, 1), V(1, 0, 0), V(0, 1, 0), "off");
    fill(m, "Cp", 1, 1);
    plane(m, 2, 2, 2, V(0, 0, 2), V(1, 0, 0), V(0, 1, 0));
    EXPECT_EQ(pass(m, par, true).Cm, -1);
    // A store shorter than its block is never read.
    static_cast<scalar_field *>(m.find_field("Cp"))->set_block(2, 2);
    EXPECT_EQ(pass(m, par, true).Cm, -1);

    // Block 3 has nodes and values but no elements or grid, which is an error and not a block to
    // pass over.
    m.set_nodes_number(3, 4);
    fill(m, "Cp", 3, 1);
    EXPECT_THROW(pass(m, par, true), qor::StateError);
}

TEST(Loads_integrate, hinge_moment_about_the_axis) {
    shown_families shown;
    master_t m = unit_square();
    airdyn_par par;
    par.hinge_x1 = 0, par.hinge_y1 = 1, par.hinge_z1 = 0;
    par.hinge_x2 = 2, par.hinge_y2 = 1, par.hinge_z2 = 0;
    // The added term (0, -1, 0) x (0, 0, -1) is (1, 0, 0), so the moment along the x axis is -0.5
    // + 1 = 0.5. Divided by length times area, 2 * 0.25 = 0.5, it gives 1.
    par.hinge_length = 2, par.hinge_square = 0.25;
    // F = (0, 0, -1), M = (-0.5, 0.5, 0); about (0, 1, 0): M + (0, -1, 0) x F.
    EXPECT_DOUBLE_EQ(pass(m, par, true).Ms, 1);
    // Both points of the axis now coincide, so it has no direction and the special value is
    // returned.
    par.hinge_x2 = 0, par.hinge_y2 = 1;
    EXPECT_EQ(pass(m, par, true).Ms, tools::undefined_moment);
}

// Wavy blocks of odd sizes (structured across more than one band, triangles
// and quadrilaterals), values absent here and there, elements with a corner
// outside their block, and a selection: the passes shared among threads give
// the plain passes' results bit for bit, in every kind of function.
TEST(Loads_integrate, the_shared_passes_equal_the_plain_ones) {
    shown_families shown;
    const row_workers_force force(3);
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1, 1);
        const char *name = seed == 1 ? "Cp" : seed == 2 ? "P/Poo" : "p";
        master_t m;
        // The smallest grid, with seed 1, has 602 * 450 = 270900 cells, just over the 262144 of
        // one band.
        const int ni = 601 + int(seed) * 2, nj = 451; // more than one band of 2^18 elements
        plane(m, 0, ni, nj, V(0, 0, 0), V(0.01, 0, 0), V(0, 0.013, 0));
        for (int k = 0; k < ni * nj; ++k)
            m.nodes[0].data[k].z = 0.05 * u(rng);
        auto wavy = [&](int count) {
            std::vector<V> nodes;
            for (int k = 0; k < count; ++k)
                nodes.push_back(V(u(rng), u(rng), 0.2 * u(rng)));
            return nodes;
        };
        // Gives indices from -1 to count + 1, so three of the count + 3 possible numbers lie
        // outside the block: -1, count and count + 1.
        auto corner = [&](int count) { return int(rng() % unsigned(count + 3)) - 1; };
        std::vector<std::array<int, 3>> triangles(40001);
        for (auto &e : triangles)
            e = {corner(997), corner(997), corner(997)};
        elements<3>(m, 1, wavy(997), triangles);
        std::vector<std::array<int, 4>> quads(20011);
        for (auto &e : quads)
            e = {corner(503), corner(503), corner(503), corner(503)};
        elements<4>(m, 2, wavy(503), quads);
        for (int b = 0; b < 3; ++b) {
            fill(m, name, b, 0);
            // Every 89th node from node 5 on has no value; the others lie between 0.5 and 2.5.
            for (int k = 0; k < m.nodes_number(b); ++k)
                at(m, name, b, k) = k % 89 == 5 ? -1e10 : 1.5 + u(rng);
        }
        // Only the last seed adds a selection, with about four nodes in five chosen; the others
        // cover the case without one.
        if (seed == 3) {
            flag_field *sel = add_selection(m);
            for (int b = 0; b < 3; ++b)
                for (int k = 0; k < m.nodes_number(b); ++k)
                    sel->blocks[b].data[k] = rng() % 5 != 0;
        }
        airdyn_par par;
        par.mach = 0.8, par.p_inf = 1.3, par.alpha = 4, par.beta = -3;
        par.focus_x = 0.3, par.focus_y = -0.2, par.focus_z = 0.1;
        par.hinge_x2 = 1, par.hinge_y2 = 0.5;
        for (bool closed : {false, true}) {
            load_results fast, plain;
            ASSERT_TRUE(integrate_loads(m, par, closed, fast));
            ASSERT_TRUE(tools::integrate_loads_plain(m, par, closed, plain));
            const double a[] = {fast.Ca, fast.Cn, fast.Cm, fast.Cx, fast.Cy,
                                fast.Cz, fast.Ma, fast.Mn, fast.Mm, fast.Ms};
            const double b[] = {plain.Ca, plain.Cn, plain.Cm, plain.Cx, plain.Cy,
                                plain.Cz, plain.Ma, plain.Mn, plain.Mm, plain.Ms};
            // Comparing the bits is stricter than ==, which takes 0.0 and -0.0 as equal, and it
            // also lets identical NaN values match.
            for (int k = 0; k < 10; ++k)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(a[k]), std::bit_cast<std::uint64_t>(b[k]))
                    << name << " closed " << closed << " result " << k << ": " << a[k] << " " << b[k];
            // Guards against two passes that agree only because both found nothing to integrate.
            EXPECT_NE(fast.Ca, 0);
        }
    }
}

} // namespace
