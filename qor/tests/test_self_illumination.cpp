/*
 * Checks self_illumination_correction, which lowers a node's value by 2 * rho times the light it
 * receives from nodes facing it, together with the visibility test segment_is_blocked and its
 * quick rejection may_cross. A test adds its blocks with plate() first, then calls fields(), which
 * fills "f" and "$_N" for the blocks present, runs the correction and reads "f_si" through out().
 * Expected values come from facing_sum, written out for two small plates, or from table_form,
 * which repeats the whole sum over node pairs. Which blocks count depends on the global family
 * table that the fixture fills and clears.
 */
#include "qor/self_illumination.h"

#include "api/field_selection.h"
#include "api/ray_triangle.h"
#include "daxo/field_data.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using vec = qor::xyzVec<double>;
using master_t = qor::FieldMaster<vec>;
using dfield = qor::Field<double, vec>;
using vfield = qor::Field<vec, vec>;

// Blocks added as flat structured grids (spacing 1) with one normal for all nodes.
class Qor_SelfIllumination : public ::testing::Test {
public:
    master_t m;
    void SetUp() override {
        // The family table is shared by the whole process, so it is emptied before and after a
        // test; otherwise a family hidden by one test could change the next.
        auto& families = qor::get_field_data().families;
        families.clear();
        families["shown"].shown = true;
        families["hidden"].shown = false;
    }
    void TearDown() override { qor::get_field_data().families.clear(); }

    // An ni x nj plate at height z over (x0, y0), normal (0, 0, nz).
    int plate(int ni, int nj, double x0, double y0, double z, double nz, const char* family = "shown") {
        // The number of blocks so far is the index of the new block. Nodes are stored row by row:
        // node (i, j) is at i + j * ni.
        const int b = m.blocks_number();
        m.set_nodes_number(b, ni * nj);
        m.set_topology(b, new qor::StructMesh(ni, nj));
        m.set_block_family(b, family);
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i)
                m.nodes[b].data[i + j * ni] = vec(x0 + i, y0 + j, z);
        normals_of(b).assign(size_t(ni * nj), vec(0, 0, nz));
        return b;
    }
    // Grows the list up to block b when needed. The returned reference holds only until a later
    // call grows the list again, so it should be used at once.
    std::vector<vec>& normals_of(int b) {
        if (b >= int(normals.size()))
            normals.resize(size_t(b) + 1);
        return normals[size_t(b)];
    }
    // The value field "f" (all 1 unless given) and the normals "$_N".
    void fields(const std::vector<std::vector<double>>& values = {}) {
        auto* f = m.add_double_field();
        f->set_name("f");
        const int kf = m.field_index("f");
        auto* n = m.add_vector_field();
        n->set_name("$_N");
        const int kn = m.field_index("$_N");
        // A block beyond the end of values gets 1.0 at its nodes; a row that is given must hold
        // one value per node. The normals are read without a check too, so the blocks need their
        // entry in normals before this runs.
        for (int b = 0; b < m.blocks_number(); ++b) {
            m.allocate_field_block(kf, b);
            m.allocate_field_block(kn, b);
            for (int j = 0; j < m.nodes_number(b); ++j) {
                f->blocks[b].data[j] = b < int(values.size()) ? values[size_t(b)][size_t(j)] : 1.0;
                n->blocks[b].data[j] = normals[size_t(b)][size_t(j)];
            }
        }
    }
    // Looked up by name on every call, so it stays right when m is replaced, but the correction
    // must have created "f_si" before.
    const dfield& out() { return *dynamic_cast<dfield*>(m.field_at(m.field_index("f_si"))); }
    double src(int b, int j) {
        return dynamic_cast<dfield*>(m.field_at(m.field_index("f")))->blocks[b].data[j];
    }

    std::vector<std::vector<vec>> normals;
};

// The light on a node of a 2 x 2 plate from a facing 2 x 2 plate at distance h,
// all values 1 and node areas 1/4, written out by hand.
double facing_sum(double h) {
    // The single cell of area 1 is shared by four nodes, hence A = 1/4. From a corner node the
    // squared sideways distances to the opposite nodes are 0, 1, 1 and 2, and c is the cosine at
    // both ends because the plates are parallel. For h = 1.5 and d2 = 0, q is about 2.7053 and r *
    // sqrt(pi) about 2.6587, so that term is about 0.0172.
    const double pi = 3.14159265358979, A = 0.25;
    double S = 0;
    for (double d2 : {0.0, 1.0, 1.0, 2.0}) {
        const double r = std::sqrt(d2 + h * h), c = h / r;
        const double q = std::sqrt(c * A + pi * r * r);
        S += 1.0 * A * c * (q - r * std::sqrt(pi)) / (q * A);
    }
    return S;
}

TEST_F(Qor_SelfIllumination, two_facing_plates_lose_twice_the_received_light) {
    plate(2, 2, 0, 0, 0, 1);
    plate(2, 2, 0, 0, 1.5, -1);
    fields();
    // The runs read "f" and write "f_si", so the losses do not add up from one rho to the next.
    for (double rho : {1.0, 0.3, 0.0}) {
        SCOPED_TRACE(rho);
        self_illumination_correction(m, "f", rho, false);
        for (int b = 0; b < 2; ++b)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(out().blocks[b].data[j], 1.0 - rho * 2 * facing_sum(1.5), 1e-14);
    }
    EXPECT_EQ(m.fields.size(), 3u); // the second runs reuse "f_si"
    EXPECT_GT(facing_sum(0.5), facing_sum(1.5)); // closer plates exchange more
}

TEST_F(Qor_SelfIllumination, nothing_to_correct_keeps_the_values) {
    struct row {
        const char* what;
        void (*build)(Qor_SelfIllumination&);
    };
    // In the first two cases all nodes lie in one plane: a direction between two nodes is at right
    // angles to the normals, its cosine is 0, and nodes at the same place have no direction at
    // all. In the third the only facing block is hidden. Nothing is subtracted, so the values can
    // be compared exactly.
    const row rows[] = {
        {"flat plate", [](Qor_SelfIllumination& t) { t.plate(3, 3, 0, 0, 0, 1); }},
        {"coincident plates", [](Qor_SelfIllumination& t) {
             t.plate(2, 2, 0, 0, 0, 1);
             t.plate(2, 2, 0, 0, 0, -1);
         }},
        {"facing plate hidden", [](Qor_SelfIllumination& t) {
             t.plate(2, 2, 0, 0, 0, 1);
             t.plate(2, 2, 0, 0, 1, -1, "hidden");
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // plate() appends to the grid and to normals, so both must start empty for each row.
        m = master_t();
        normals.clear();
        r.build(*this);
        fields();
        self_illumination_correction(m, "f", 1.0, true);
        for (int b = 0; b < m.blocks_number(); ++b) {
            if (!qor::block_is_visible(b, m)) {
                EXPECT_FALSE(out().has_data(b)); // a hidden block gets no values
                continue;
            }
            for (int j = 0; j < m.nodes_number(b); ++j)
                EXPECT_EQ(out().blocks[b].data[j], 1.0);
        }
    }
}

TEST_F(Qor_SelfIllumination, nodes_without_value_or_selection_take_no_part) {
    plate(2, 2, 0, 0, 0, 1);
    plate(2, 2, 0, 0, 1.5, -1);
    // The value -1e10 marks a node without a value: it gives no light and keeps its mark in the
    // output. Only node 3 of plate 1 takes part there, at (1, 1, 1.5), so its squared distance
    // from node 0 of plate 0 is 2 + 2.25 = 4.25.
    fields({{1, 1, 1, 1}, {-1e10, -1e10, -1e10, 2.0}});
    self_illumination_correction(m, "f", 1.0, false);
    EXPECT_EQ(out().blocks[1].data[0], -1e10);
    EXPECT_LT(out().blocks[1].data[3], 2.0);
    // Node 0 of plate 0 receives from node 3 of plate 1 alone.
    const double r = std::sqrt(2 + 1.5 * 1.5), c = 1.5 / r, pi = 3.14159265358979;
    const double q = std::sqrt(c * 0.25 + pi * r * r);
    EXPECT_NEAR(out().blocks[0].data[0], 1.0 - 2 * (2.0 * 0.25 * c * (q - r * std::sqrt(pi)) / (q * 0.25)), 1e-14);

    // Only plate 0 selected: no pair is left.
    qor::add_cleared_selection(m);
    qor::select_block(m, 0);
    self_illumination_correction(m, "f", 1.0, false);
    for (int b = 0; b < 2; ++b)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(out().blocks[b].data[j], src(b, j));
}

TEST_F(Qor_SelfIllumination, without_normals_nothing_is_done) {
    plate(2, 2, 0, 0, 0, 1);
    // "f" has its data here, so the missing "$_N" is the only reason to stop. The second call asks
    // for a field that does not exist; in neither case may an output field appear.
    auto* f = m.add_double_field();
    f->set_name("f");
    m.allocate_field_block(0, 0);
    self_illumination_correction(m, "f", 1.0, false);
    EXPECT_EQ(m.field_index("f_si"), -1);
    self_illumination_correction(m, "g", 1.0, false);
    EXPECT_EQ(m.field_index("g_si"), -1);
}

TEST_F(Qor_SelfIllumination, an_empty_grid_gets_an_empty_output) {
    fields();
    self_illumination_correction(m, "f", 1.0, true);
    EXPECT_GE(m.field_index("f_si"), 0);
    EXPECT_FALSE(segment_is_blocked(m, vec(0, 0, 1), vec(0, 0, 1), 1.0, vec()));
}

TEST_F(Qor_SelfIllumination, a_receiver_without_area_keeps_its_value_mended) {
    plate(2, 2, 0, 0, 1.5, -1);
    // A face list of one quad and a fifth node on no face.
    const int b = m.blocks_number();
    m.set_nodes_number(b, 5);
    auto* faces = new qor::UnstructMeshElement<4>(1, -1);
    for (int k = 0; k < 4; ++k)
        faces->set(0, k, k);
    m.set_topology(b, faces);
    m.set_block_family(b, "shown");
    // The fifth node lies in the middle of the quad and faces the plate above, but no face gives
    // it an area. The received light is divided by the receiver's area, so a zero there has to
    // leave the value as it is.
    const vec at[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0}};
    for (int k = 0; k < 5; ++k)
        m.nodes[b].data[k] = at[k];
    normals_of(b).assign(5, vec(0, 0, 1));
    fields();
    self_illumination_correction(m, "f", 1.0, false);
    EXPECT_EQ(out().blocks[b].data[4], 1.0);
    EXPECT_NEAR(out().blocks[b].data[0], 1.0 - 2 * facing_sum(1.5), 1e-14); // quad area 1/4
}

// The plain table form for structured plates: every ordered
// pair, a visibility table of N x N bytes filled from the lower receiver.
std::vector<double> table_form(master_t& m, double rho) {
    const double pi = 3.14159265358979, sqrt_pi = std::sqrt(pi);
    struct node {
        int b, j;
        vec P, N;
        double F, A;
    };
    std::vector<node> nodes;
    auto& f = *dynamic_cast<dfield*>(m.field_at(m.field_index("f")));
    auto& n = *dynamic_cast<vfield*>(m.field_at(m.field_index("$_N")));
    for (int b = 0; b < m.blocks_number(); ++b) {
        const auto* g = m.topologies[size_t(b)]->as_struct();
        for (int j = 0; j < m.nodes_number(b); ++j) {
            const int i0 = j % g->ni, j0 = j / g->ni;
            // The neighbours go round the node in order, so two consecutive ones span a triangle
            // with it. A neighbour off the grid becomes a zero vector and its triangles vanish. At
            // spacing 1 a corner node keeps two cross products of length 1, and 2 / 8 gives the
            // area 1/4; an inner node gets 8 / 8 = 1.
            const int di[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dj[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
            vec w[8];
            for (int r = 0; r < 8; ++r) {
                const int a = i0 + di[r], c = j0 + dj[r];
                w[r] = (a >= 0 && a < g->ni && c >= 0 && c < g->nj)
                           ? m.nodes[b].data[a + c * g->ni] - m.nodes[b].data[j]
                           : vec();
            }
            double A = 0;
            for (int r = 0; r < 8; ++r)
                A += w[r].cross(w[(r + 1) % 8]).length();
            nodes.push_back({b, j, m.nodes[b].data[j], n.blocks[b].data[j], f.blocks[b].data[j], A / 8});
        }
    }
    const size_t N = nodes.size();
    std::vector<char> table(N * N, 0); // 0 unknown, 1 visible, 2 hidden
    std::vector<double> result;
    for (size_t i = 0; i < N; ++i) {
        double S = 0;
        for (size_t j = 0; j < N; ++j) {
            if (j == i)
                continue;
            const vec r_vec = nodes[j].P - nodes[i].P;
            const double r2 = r_vec.dot(r_vec), r = std::sqrt(r2);
            double big = 0;
            for (const vec* p : {&nodes[i].P, &nodes[j].P})
                big = std::max({big, std::fabs(p->x), std::fabs(p->y), std::fabs(p->z)});
            // The limit scales with the coordinates. If both nodes are at the origin, big and r
            // are 0 and the pair is still skipped, which keeps 1 / r below from dividing by zero.
            if (r <= 1e-10 * big)
                continue;
            const vec u = r_vec * (1 / r);
            const double ci = nodes[i].N.dot(u), cj = nodes[j].N.dot(-u);
            // Both ends must face each other. The negated form also drops a pair whose cosine is
            // NaN.
            if (!(ci > 0 && cj > 0))
                continue;
            char& seen = table[i * N + j];
            if (seen == 2)
                continue;
            // A pair is first met from its lower node, which runs the test and stores the answer
            // in the mirrored entry. The higher node finds it there later, so the segment is
            // tested once and always in the same direction.
            if (seen == 0) {
                const bool blocked = segment_is_blocked(m, r_vec, u, r, nodes[i].P);
                table[j * N + i] = blocked ? 2 : 1;
                if (blocked)
                    continue;
            }
            const double q = std::sqrt(ci * nodes[i].A + pi * r2);
            // For a large distance (q - r * sqrt_pi) / q tends to ci * A / (2 * pi * r2). The
            // factor 2 applied to S below then leaves the usual diffuse exchange ci * cj * area /
            // (pi * r2).
            S += nodes[j].F * nodes[j].A * cj * (q - r * sqrt_pi) / (q * nodes[i].A);
        }
        result.push_back(nodes[i].F - rho * 2 * S);
    }
    return result;
}

TEST_F(Qor_SelfIllumination, pair_form_equals_the_table_form_mended) {
    plate(4, 3, 0, 0, 0, 1);
    plate(3, 4, 0.3, -0.2, 2.0, -1);
    plate(2, 2, 1.1, 0.6, 1.0, 1); // an occluder between them, facing up
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    std::vector<std::vector<double>> values;
    for (int b = 0; b < 3; ++b) {
        values.emplace_back();
        for (int j = 0; j < m.nodes_number(b); ++j)
            values.back().push_back(u(rng));
    }
    fields(values);
    // The results are compared bit for bit, so the correction must add its terms in the same order
    // and with the same grouping as table_form. Even a harmless reordering of the sum can fail
    // here in the last digit.
    self_illumination_correction(m, "f", 0.7, true);
    const std::vector<double> expected = table_form(m, 0.7);
    size_t k = 0;
    for (int b = 0; b < 3; ++b)
        for (int j = 0; j < m.nodes_number(b); ++j, ++k) {
            EXPECT_EQ(out().blocks[b].data[j], expected[k]) << b << " " << j;
        }
    self_illumination_correction(m, "f", 0.7, false);
    EXPECT_NE(out().blocks[0].data[5], expected[5]); // the occluder mattered
}

TEST_F(Qor_SelfIllumination, segment_is_blocked_by_a_plate_between) {
    plate(2, 2, 0, 0, 0, 1);
    plate(2, 2, 0, 0, 2, -1);
    const vec P(0, 0, 0), Q(1, 1, 2);
    const vec d = Q - P;
    const double L = d.length();
    // Faces holding P or Q do not block.
    EXPECT_FALSE(segment_is_blocked(m, d, d * (1 / L), L, P));
    // The segment meets this plate at (0.5, 0.5, 1), exactly its middle node, so a hit on the
    // shared corner of several faces must count as blocked.
    plate(3, 3, -0.5, -0.5, 1.0, 1);
    EXPECT_TRUE(segment_is_blocked(m, d, d * (1 / L), L, P));
    qor::get_field_data().families["shown"].shown = false;
    EXPECT_FALSE(segment_is_blocked(m, d, d * (1 / L), L, P)); // hidden faces do not block
}

// may_cross may let through triangles that are not crossed, since that only costs time, but
// rejecting a crossed one would lose a shadow. Random triangles are filtered by the full
// intersection test, and only the real crossings are passed to it.
TEST(Qor_SelfIlluminationRejections, never_reject_a_crossed_triangle) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> c(-2.0, 2.0);
    int crossed = 0;
    for (int n = 0; n < 200000; ++n) {
        const vec V0(c(rng), c(rng), c(rng)), V1(c(rng), c(rng), c(rng)), V2(c(rng), c(rng), c(rng));
        const vec P(c(rng), c(rng), c(rng)), Q(c(rng), c(rng), c(rng));
        const vec d = Q - P;
        const double L = d.length();
        const double v0[3] = {V0.x, V0.y, V0.z}, v1[3] = {V1.x, V1.y, V1.z}, v2[3] = {V2.x, V2.y, V2.z};
        const double D[3] = {d.x, d.y, d.z}, O[3] = {P.x, P.y, P.z};
        double X[3];
        if (ray_hits_triangle(v0, v1, v2, D, O, X) == 0)
            continue;
        const vec w(X[0] - P.x, X[1] - P.y, X[2] - P.z);
        // The hit must lie strictly between P and Q: ahead of P, and nearer to it than Q is.
        if (!(w.dot(d) > 0 && w.dot(w) < d.dot(d)))
            continue;
        ++crossed;
        const vec* V[3] = {&V0, &V1, &V2};
        EXPECT_TRUE(qor::self_illumination::may_cross(V, P, d * (1 / L), L)) << n;
    }
    // Without enough crossings the loop would pass without having checked much.
    EXPECT_GT(crossed, 1000);
}

} // namespace
