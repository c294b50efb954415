/*
 * Reduces the value at each node by a weighted sum over the nodes that face it, and stores the
 * result in a second field with "_si" added to the name. Nodes of visible blocks are chosen first,
 * then given an area, then compared in pairs, and only after that is the output written. Source
 * values are read throughout, so the result is a single pass and not an iteration. The working
 * arrays are shared by the whole process, so two runs must not overlap.
 */
#include "qor/self_illumination.h"

#include "api/field_selection.h"
#include "api/ray_triangle.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

using vec = qor::xyzVec<double>;
using master_t = qor::FieldMaster<vec>;

const double pi = 3.14159265358979;
const double sqrt_pi = std::sqrt(pi);

// The faces of block b as node indices (3 or 4, the fourth -1 for a triangle),
// in face order; false when the topology is neither a grid nor a face list.
bool block_faces(master_t& master, int b, std::vector<std::array<int, 4>>& faces) {
    // Callers reuse one vector for several blocks, so old faces have to go before any return.
    faces.clear();
    qor::TopologyBase* topology =
        b < int(master.topologies.size()) ? master.topologies[size_t(b)] : nullptr;
    if (!topology)
        return false;
    const int n = master.nodes_number(b);
    if (qor::StructMesh* grid = topology->as_struct()) {
        // The product is taken in 64 bits, since ni * nj could overflow an int and slip past the
        // test.
        if (std::int64_t(grid->ni) * grid->nj > n)
            return true; // a grid larger than its nodes has no usable face
        for (int j = 0; j + 1 < grid->nj; ++j)
            for (int i = 0; i + 1 < grid->ni; ++i)
                faces.push_back({grid->index(i, j), grid->index(i + 1, j),
                                 grid->index(i + 1, j + 1), grid->index(i, j + 1)});
        return true;
    }
    qor::UnstructMeshBase* list = topology->as_unstruct();
    if (!list)
        return false;
    const auto [count, corners] = list->size();
    if (corners != 3 && corners != 4)
        return false;
    for (int f = 0; f < count; ++f) {
        std::array<int, 4> face{-1, -1, -1, -1};
        bool inside = true;
        for (int k = 0; k < corners; ++k) {
            face[size_t(k)] = list->index(f, k);
            inside = inside && face[size_t(k)] >= 0 && face[size_t(k)] < n;
        }
        // Faces with a corner outside the node range are dropped whole, so a position in faces is
        // not always the face number in the topology. Later code can index the nodes with these
        // corners unchecked.
        if (inside)
            faces.push_back(face);
    }
    return true;
}

// The process-wide work of one run; emptied at its start and end.
struct participant {
    // One node that both gives and receives: its position P, normal N, source value F and area A.
    // The values are copied, so the pair loop does not go back to the fields.
    int block, node;
    vec P, N;
    double F, A;
};
// Indexed by block, then node. Entries of hidden blocks stay empty.
std::vector<std::vector<double>> corrected_values;
std::vector<std::vector<double>> node_areas;
std::vector<participant> participants;

// The destructor also runs on the early returns and on exceptions, so no run leaves its arrays
// behind for the next one.
struct work_guard {
    work_guard() { clear(); }
    ~work_guard() { clear(); }
    static void clear() {
        corrected_values.clear();
        node_areas.clear();
        participants.clear();
    }
};

double cross_length(const vec& a, const vec& b) { return a.cross(b).length(); }

// Areas of the wanted nodes of block b (a third of each adjacent triangle, a
// quarter of each adjacent quadrilateral); false for a block without faces.
bool block_areas(master_t& master, int b, const std::vector<char>& wanted,
                 std::vector<double>& areas) {
    const int n = master.nodes_number(b);
    const vec* X = master.nodes[b].data;
    qor::TopologyBase* topology =
        b < int(master.topologies.size()) ? master.topologies[size_t(b)] : nullptr;
    if (topology && topology->as_struct()) {
        const int ni = topology->as_struct()->ni, nj = topology->as_struct()->nj;
        for (int k = 0; k < n; ++k) {
            if (!wanted[size_t(k)])
                continue;
            // Nodes run along i first: with ni = 4, node 6 is i = 2, j = 1.
            const int i = ni > 0 ? k % ni : 0, j = ni > 0 ? k / ni : 0;
            // The offsets walk once around the node, so neighbours r and r + 1 span a triangle
            // with it. Reordering them would break the area sum.
            const int di[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dj[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
            vec w[8];
            for (int r = 0; r < 8; ++r) {
                const int a = i + di[r], c = j + dj[r];
                // A neighbour off the grid becomes a zero vector, which makes both of its
                // triangles count as nothing.
                const bool in = a >= 0 && a < ni && c >= 0 && c < nj && a + c * ni < n;
                w[r] = in ? X[a + c * ni] - X[k] : vec();
            }
            double s = 0;
            for (int r = 0; r < 8; ++r)
                s += cross_length(w[r], w[(r + 1) % 8]);
            // On a unit grid an inner node has eight cross products of 1 and gets 8 / 8 = 1. A
            // corner node has two and gets 0.25, a quarter of its only cell.
            areas[size_t(k)] = s / 8;
        }
        return true;
    }
    std::vector<std::array<int, 4>> faces;
    if (!block_faces(master, b, faces))
        return false;
    // The faces having a vertex at each coordinate, in face order, each once.
    std::map<std::tuple<double, double, double>, std::vector<int>> at;
    // Faces are found by coordinates and not by node number, so nodes repeated at the same place,
    // as along a seam, each get the area of all the faces that meet there.
    for (int f = 0; f < int(faces.size()); ++f)
        for (int k = 0; k < 4 && faces[size_t(f)][size_t(k)] >= 0; ++k) {
            const vec& v = X[faces[size_t(f)][size_t(k)]];
            // NaN has no order and as a key would break the map's sorting.
            if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z))
                continue;
            std::vector<int>& list = at[{v.x, v.y, v.z}];
            // Faces arrive in ascending order, so comparing with the last entry is enough to keep
            // a face with two corners at one point from counting twice.
            if (list.empty() || list.back() != f)
                list.push_back(f);
        }
    for (int k = 0; k < n; ++k) {
        if (!wanted[size_t(k)])
            continue;
        double s = 0;
        const auto found = at.find({X[k].x, X[k].y, X[k].z});
        if (found != at.end())
            for (int f : found->second) {
                const auto& q = faces[size_t(f)];
                const vec &V0 = X[q[0]], &V1 = X[q[1]], &V2 = X[q[2]];
                // A cross product is twice a triangle's area, so dividing by 6 gives a third of
                // it. The quadrilateral is split along corners 0 and 2, and dividing the two
                // products by 8 gives a quarter of its area.
                if (q[3] < 0)
                    s += cross_length(V1 - V0, V2 - V0) / 6;
                else
                    s += (cross_length(V1 - V0, V2 - V0) + cross_length(X[q[3]] - V0, V2 - V0)) / 8;
            }
        // A node that belongs to no usable face ends with area 0, which the correction treats
        // separately.
        areas[size_t(k)] = s;
    }
    return true;
}

template <class F>
F* typed_field(master_t& master, const std::string& name) {
    // Null means either that the name is unknown or that the field holds another type; callers
    // handle both alike.
    const int k = master.field_index(name);
    return k < 0 ? nullptr : dynamic_cast<F*>(master.field_at(k));
}

} // namespace

// Tells whether a face of a visible block lies between P and P + d. The caller passes u as d
// scaled to unit length and L as the length of d. Every face is tried until the first hit, so the
// cost grows with the mesh for each pair tested.
bool segment_is_blocked(master_t& master, const vec& d, const vec& u, double L, const vec& P) {
    std::vector<std::array<int, 4>> faces;
    const double dd = d.dot(d);
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!qor::block_is_visible(b, master) || !block_faces(master, b, faces))
            continue;
        const vec* X = master.nodes[b].data;
        for (const auto& q : faces) {
            // A quadrilateral becomes triangles 0-1-2 and 0-3-2; a triangle uses the first entry
            // only, and the null in the second is never read.
            const vec* tris[2][3] = {{&X[q[0]], &X[q[1]], &X[q[2]]},
                                     {&X[q[0]], q[3] >= 0 ? &X[q[3]] : nullptr, &X[q[2]]}};
            for (int t = 0; t < (q[3] >= 0 ? 2 : 1); ++t) {
                const vec** V = tris[t];
                // A bounding test that spares most of the exact intersections has to come first to
                // be of use.
                if (!qor::self_illumination::may_cross(V, P, u, L))
                    continue;
                const double v1[3] = {V[0]->x, V[0]->y, V[0]->z};
                const double v2[3] = {V[1]->x, V[1]->y, V[1]->z};
                const double v3[3] = {V[2]->x, V[2]->y, V[2]->z};
                const double D[3] = {d.x, d.y, d.z}, O[3] = {P.x, P.y, P.z};
                double hit[3];
                if (ray_hits_triangle(v1, v2, v3, D, O, hit) == 0)
                    continue;
                const vec w(hit[0] - P.x, hit[1] - P.y, hit[2] - P.z);
                // Only hits strictly between the two ends block. With d = (2, 0, 0), a hit 1 ahead
                // of P gives 2 > 0 and 1 < 4 and blocks, while a hit 3 ahead gives 9 and lies
                // beyond the far node.
                if (w.dot(d) > 0 && w.dot(w) < dd)
                    return true;
            }
        }
    }
    return false;
}

void self_illumination_correction(master_t& master, const std::string& name, double ratio,
                                  bool check_visibility) {
    work_guard work;
    using dfield = qor::Field<double, vec>;
    using vfield = qor::Field<vec, vec>;
    dfield* source = typed_field<dfield>(master, name);
    vfield* normals = typed_field<vfield>(master, "$_N");
    if (!source || !normals)
        return;
    dfield* out = nullptr;
    // A second run on the same field reuses the output field instead of adding another.
    if (master.field_index(name + "_si") < 0) {
        out = master.add_double_field();
        out->set_name(name + "_si");
    } else {
        out = typed_field<dfield>(master, name + "_si");
        if (!out)
            return; // the name is taken by a field of another kind
    }
    const int k_out = master.field_index(name + "_si");
    source = typed_field<dfield>(master, name); // the field list may have moved
    normals = typed_field<vfield>(master, "$_N");

    const int B = master.blocks_number();
    std::vector<char> visible(static_cast<size_t>(B), 0);
    for (int b = 0; b < B; ++b) {
        // Visibility is read once, so all later loops agree on the same set of blocks.
        visible[size_t(b)] = qor::block_is_visible(b, master);
        if (visible[size_t(b)] && !out->has_data(b))
            master.allocate_field_block(k_out, b);
    }
    node_areas.resize(size_t(B));
    for (int b = 0; b < B; ++b) {
        if (!visible[size_t(b)])
            continue;
        if (!source->has_data(b))
            return;
        // The -1 marks nodes that were not measured; only participating nodes receive a real area.
        node_areas[size_t(b)].assign(size_t(master.nodes_number(b)), -1.0);
    }
    // With a selection in force, unselected nodes neither give nor receive and keep their source
    // value.
    const bool selecting = master.field_index("$_selection") >= 0 && qor::selection_state(master) != 0;

    corrected_values.resize(size_t(B));
    for (int b = 0; b < B; ++b) {
        if (!visible[size_t(b)])
            continue;
        const auto& src = source->blocks[b];
        // Starting from a copy of the source lets every node that does not take part pass through
        // unchanged.
        corrected_values[size_t(b)].assign(src.data, src.data + src.size);
        // The shortest of the three arrays bounds the loop. A block without normals gives n = 0
        // and is copied as it stands.
        const int n = std::min({master.nodes_number(b), src.size,
                                normals->has_data(b) ? normals->blocks[b].size : 0});
        std::vector<char> wanted(size_t(master.nodes_number(b)), 0);
        bool any = false;
        for (int j = 0; j < n; ++j) {
            if (src.data[j] == -1e10 || (selecting && !qor::is_node_selected(master, b, j)))
                continue;
            wanted[size_t(j)] = 1;
            any = true;
        }
        // Skipping here means that a block without faces stops the run only if one of its nodes
        // takes part.
        if (!any)
            continue;
        if (!block_areas(master, b, wanted, node_areas[size_t(b)]))
            return; // no faces to measure the nodes by: nothing is written
        for (int j = 0; j < n; ++j)
            if (wanted[size_t(j)])
                participants.push_back({b, j, master.nodes[b].data[j], normals->blocks[b].data[j],
                                        src.data[j], node_areas[size_t(b)][size_t(j)]});
    }

    // Each unordered pair once: both directions use the same r, u and visibility,
    // and every receiver still sums its emitters in ascending order.
    const size_t N = participants.size();
    std::vector<double> S(N, 0.0);
    for (size_t i = 0; i < N; ++i) {
        const participant& a = participants[i];
        for (size_t j = i + 1; j < N; ++j) {
            const participant& e = participants[j];
            const vec r_vec = e.P - a.P;
            const double r2 = r_vec.dot(r_vec);
            const double r = std::sqrt(r2);
            const double largest =
                std::max({std::fabs(a.P.x), std::fabs(a.P.y), std::fabs(a.P.z),
                          std::fabs(e.P.x), std::fabs(e.P.y), std::fabs(e.P.z)});
            // Nodes at the same place have no direction between them. The bound scales with the
            // coordinates: at values near 1000 it is 1e-7. The equal case matters when both nodes
            // are at the origin.
            if (r <= 1e-10 * largest)
                continue;
            const vec u = r_vec * (1 / r);
            const double ca = a.N.dot(u);
            const double ce = e.N.dot(-u);
            // Both nodes must face each other. The negated form also drops pairs whose normals
            // contain NaN, which would otherwise spoil both sums.
            if (!(ca > 0 && ce > 0))
                continue;
            // The cheap tests come first because this one walks the faces of all visible blocks.
            if (check_visibility && segment_is_blocked(master, r_vec, u, r, a.P))
                continue;
            // For distant nodes, twice this term approaches e.F * e.A * ce * ca / (pi * r2), but
            // it stays bounded as r shrinks. With areas, cosines, r and e.F all 1, qa is 2.035 and
            // the term is (2.035 - 1.772) / 2.035 = 0.129, so a value of 1 at ratio 1 becomes
            // 0.742.
            const double qa = std::sqrt(ca * a.A + pi * r2);
            S[i] += e.F * e.A * ce * (qa - r * sqrt_pi) / (qa * a.A);
            const double qe = std::sqrt(ce * e.A + pi * r2);
            S[j] += a.F * a.A * ca * (qe - r * sqrt_pi) / (qe * e.A);
        }
    }
    for (size_t i = 0; i < N; ++i) {
        const participant& a = participants[i];
        // A node without area receives nothing it could be measured by.
        if (a.A != 0)
            corrected_values[size_t(a.block)][size_t(a.node)] = a.F - ratio * 2 * S[i];
    }
    // Nothing reaches the output before this loop, so the earlier returns leave its values alone.
    for (int b = 0; b < B; ++b) {
        if (!visible[size_t(b)])
            continue;
        auto& dst = out->blocks[b];
        const auto& values = corrected_values[size_t(b)];
        std::copy_n(values.begin(), std::min(size_t(dst.size), values.size()), dst.data);
    }
}
