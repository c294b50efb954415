/*
 * Helpers for working with the surfaces in a field master: a colour for a block, its node normals,
 * checks of its topology and the cut of a quadrilateral. The topology checks ask for a structured
 * grid first and for unstructured elements second. A topology that is neither has no facets, yet
 * passes the corner check.
 */
#include "api_convert/surface_facets.h"

#include "api_convert/polygon_triangulation.h"

surface_colour cycle_colour(int b, double high) {
    // The three bits of k switch the three components: block 0 gives k = 1 and (0, 0, 1), block 6
    // gives 7 and (high, 1, 1), block 7 gives 0 and black. The sum is taken in 64 bits so that the
    // largest int does not overflow.
    const int k = int((std::int64_t(b) + 1) % 8);
    return {k & 4 ? high : 0.0, k & 2 ? 1.0 : 0.0, k & 1 ? 1.0 : 0.0};
}

const qor::xyzVec<double> *node_normals(const qor::FieldMaster<qor::xyzVec<double>> &master,
                                        int b) {
    const int k = master.field_index("$_N");
    // The element kind must be tested first, because the static_cast below checks nothing itself.
    if (k < 0 || master.fields[std::size_t(k)]->element() != qor::field_element::vector)
        return nullptr;
    const auto *normals = static_cast<const qor::Field<qor::xyzVec<double>, qor::xyzVec<double>> *>(
        master.fields[std::size_t(k)]);
    if (!normals->has_data(b) || normals->blocks[b].size < master.nodes_number(b))
        return nullptr;
    return normals->blocks[b].data;
}

bool has_facets(qor::TopologyBase *topology) {
    if (qor::StructMesh *grid = topology->as_struct())
        return grid->ni >= 2 && grid->nj >= 2;
    if (qor::UnstructMeshBase *elements = topology->as_unstruct()) {
        const auto [count, corners] = elements->size();
        return count >= 1 && corners >= 2;
    }
    return false;
}

bool corners_within(qor::TopologyBase *topology, int n) {
    if (qor::StructMesh *grid = topology->as_struct())
        return grid->ni < 0 || grid->nj < 0 || std::int64_t(grid->ni) * grid->nj <= n;
    if (qor::UnstructMeshBase *elements = topology->as_unstruct()) {
        const auto [count, corners] = elements->size();
        for (int e = 0; e < count; ++e)
            for (int k = 0; k < corners; ++k) {
                const int v = elements->index(e, k);
                if (v < 0 || v >= n)
                    return false;
            }
    }
    return true;
}

// The result holds positions 0 to 3 within corners, not node numbers, so the caller has to map
// them back. A square is cut into (0, 1, 2) and (0, 2, 3).
std::array<std::array<int, 3>, 2> quad_cut(const std::array<qor::xyzVec<double>, 4> &corners) {
    zPoint points[4];
    for (int k = 0; k < 4; ++k)
        points[k] = {corners[std::size_t(k)].x, corners[std::size_t(k)].y,
                     corners[std::size_t(k)].z};
    // Kept between calls: a block of quadrilaterals cuts every element.
    thread_local zPolygon ring;
    thread_local std::vector<zTriangle> triangles;
    // The ring and the list still hold the previous call's content and must be emptied, or the old
    // triangles would be returned.
    ring.clear();
    ring.append_range(0, 4);
    triangles.clear();
    const zTriangulator cut;
    cut.triangulate(ring, points, triangles);
    std::array<std::array<int, 3>, 2> out{};
    for (std::size_t t = 0; t < 2; ++t)
        for (std::size_t k = 0; k < 3; ++k)
            out[t][k] = int(triangles[t].corners[k]);
    return out;
}
