/*
 * Writes points and triangles into a block of a field master, as its nodes and as an unstructured
 * mesh of three-cornered elements. The fill functions work on a block that already exists, while
 * append_triangle_block first adds one at the end.
 */
#include "api_convert/surface_blocks.h"

#include "api/generic_error.h"

#include <memory>

namespace {

void set_points(qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                std::span<const zPoint> points) {
    master.set_nodes_number(b, int(points.size()));
    qor::xyzVec<double> *nodes = master.nodes[b].data;
    for (std::size_t k = 0; k < points.size(); ++k)
        nodes[k] = qor::xyzVec<double>(points[k].x, points[k].y, points[k].z);
}

} // namespace

void fill_triangle_block(qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                         std::span<const zPoint> points, std::span<const zTriangle> triangles) {
    set_points(master, b, points);
    auto mesh = std::make_unique<qor::UnstructMeshElement<3>>(int(triangles.size()), -1);
    for (std::size_t e = 0; e < triangles.size(); ++e)
        for (int k = 0; k < 3; ++k)
            mesh->elements[e][std::size_t(k)] =
                int(std::uint32_t(triangles[e].corners[std::size_t(k)]));
    // Until this point the unique_ptr frees the mesh if anything throws; release gives it up, so
    // the master has to take it over.
    master.set_topology(b, mesh.release());
}

void append_triangle_block(qor::FieldMaster<qor::xyzVec<double>> &master,
                           std::span<const zPoint> points, std::span<const zTriangle> triangles,
                           const char *source, int too_large, int no_room) {
    // Tested before the resize, so that a surface that is too large leaves the master as it was.
    // The casts to int during the fill rely on it.
    if (!fits_block(points.size(), triangles.size()))
        qor::raise<qor::ValueError>(source, too_large);
    const int b = master.blocks_number();
    try {
        master.resize(b + 1);
    } catch (...) {
        qor::raise<qor::SystemError>(source, no_room);
    }
    fill_triangle_block(master, b, points, triangles);
}

void fill_facet_block(qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                      std::span<const zPoint> points) {
    set_points(master, b, points);
    // Each three points in a row form a facet. With seven points there are two facets, and the
    // seventh is a node that no element uses.
    const int facets = int(points.size() / 3);
    auto mesh = std::make_unique<qor::UnstructMeshElement<3>>(facets, -1);
    for (int e = 0; e < facets; ++e)
        mesh->elements[std::size_t(e)] = {3 * e, 3 * e + 1, 3 * e + 2};
    master.set_topology(b, mesh.release());
}
