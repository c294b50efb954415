/*
 * Turns the boundary faces of an unstructured grid into triangulated surface blocks, one per
 * boundary patch, with the solution's values at their nodes. build_wall_surfaces reads the files,
 * groups the triangles by patch and hands them with an optional patch filter to
 * append_wall_blocks. Triangles carry the grid's node numbers, which start at 1, until each block
 * renumbers its own nodes from 0.
 */
#include "ostra/wall_surfaces.h"

#include "ostra/avus_patches.h"

#include <algorithm>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

} // namespace

// The index is looked up again after the new field has its name, because adding returns the field
// and not its index.
int variable_field(master_t &master, const std::string &name) {
    int k = master.field_index(name);
    if (k < 0) {
        master.add_double_field()->set_name(name);
        k = master.field_index(name);
    }
    return k;
}

wall_triangles boundary_triangles(const avus_faces &faces) {
    wall_triangles patches;
    for (const avus_face &f : faces) {
        // A face with a cell on both sides is interior, and fewer than three nodes span no
        // triangle.
        if ((f.left_cell >= 0 && f.right_cell >= 0) || f.nodes.size() < 3)
            continue;
        const bool left = f.left_cell < 0;
        // A negative cell is the negated patch number: left -3 gives patch 3. It is widened first
        // so that negating cannot overflow.
        const long long patch = -static_cast<long long>(left ? f.left_cell : f.right_cell);
        auto &list = patches[patch];
        const auto &c = f.nodes;
        // A fan from the first node: 1 2 3 4 gives 1 2 3 and 1 3 4, or 1 3 2 and 1 4 3 when the
        // boundary is on the left, so the triangles of both kinds face the same way relative to
        // their cell.
        for (std::size_t k = 2; k < c.size(); ++k)
            list.push_back(left ? std::array<std::int32_t, 3>{c[0], c[k], c[k - 1]}
                                : std::array<std::int32_t, 3>{c[0], c[k - 1], c[k]});
    }
    return patches;
}

void append_wall_blocks(const avus_nodes &nodes, const wall_triangles &triangles,
                        const solution_variables &solution, const std::vector<long long> *only,
                        master_t &master) {
    std::vector<int> fields;
    for (const auto &[name, values] : solution)
        fields.push_back(variable_field(master, name));
    std::map<std::int32_t, int> local;
    std::vector<std::int32_t> grid_node;
    for (const auto &[patch, list] : triangles) {
        // Null lets every patch through, while an empty list lets none through.
        if (only && std::find(only->begin(), only->end(), patch) == only->end())
            continue;
        local.clear();
        grid_node.clear();
        // Nodes are numbered as first met: triangles 5 9 7 and 5 7 8 list nodes 5 9 7 8 and become
        // 0 1 2 and 0 2 3.
        for (const auto &t : list)
            for (std::int32_t k : t)
                if (local.emplace(k, int(grid_node.size())).second)
                    grid_node.push_back(k);
        const int g = master.blocks_number();
        master.resize(g + 1);
        const int n = int(grid_node.size());
        master.set_nodes_number(g, n);
        for (int j = 0; j < n; ++j) {
            const auto &p = nodes[std::size_t(grid_node[std::size_t(j)])];
            master.nodes[g].data[j] = qor::xyzVec<double>(p.x, p.y, p.z);
        }
        std::size_t v = 0;
        for (const auto &[name, values] : solution) {
            auto *field = static_cast<qor::Field<double, qor::xyzVec<double>> *>(
                master.field_at(fields[v++]));
            master.ensure_block(g);
            field->set_block(g, n);
            for (int j = 0; j < n; ++j) {
                // Node 1 has its value at index 0, unlike its coordinates at index 1. Values the
                // solution lacks become 0.
                const std::size_t i = std::size_t(grid_node[std::size_t(j)]) - 1;
                field->blocks[g].data[j] = i < values.size() ? double(values[i]) : 0.0;
            }
        }
        auto *topology = new qor::UnstructMeshElement<3>(int(list.size()), -1);
        for (std::size_t e = 0; e < list.size(); ++e)
            for (int c = 0; c < 3; ++c)
                topology->elements[e][std::size_t(c)] = local[list[e][std::size_t(c)]];
        master.set_topology(g, topology);
    }
}

void build_wall_surfaces(const std::string &grid_path, const std::string &bc_path,
                         const std::string &field_path, master_t &master,
                         qor::ambient_flow<double> &flow) {
    avus_nodes nodes;
    avus_faces faces;
    read_avus_grid(grid_path, nodes, faces);
    solution_variables solution;
    // The grid must be read first, as its node count, less the unused entry 0, sizes the solution.
    if (!field_path.empty())
        read_avus_solution(field_path, std::int32_t(nodes.size()) - 1, solution, flow);
    for (const auto &entry : solution)
        variable_field(master, entry.first);
    std::vector<long long> walls;
    if (!bc_path.empty()) {
        std::vector<avus_patch> patches;
        read_avus_patches(bc_path, patches, "solid wall");
        for (const avus_patch &p : patches)
            walls.push_back(p.patch);
    }
    append_wall_blocks(nodes, boundary_triangles(faces), solution,
                       bc_path.empty() ? nullptr : &walls, master);
}
