#include "klaro/destruct_mesh.h"

#include "api/field_selection.h"
#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "klaro/dlg_edit_destruct.h"
#include "ui/cursor.h"

#include <memory>

namespace klaro {

namespace {

// Cell (i, j) of an ni x nj grid, cut along its diagonal from (i, j) to
// (i + 1, j + 1) for triangles.
qor::TopologyBase *cells_of(const qor::StructMesh &grid, int faces_size) {
    const int ni = grid.ni, nj = grid.nj;
    const int cells = ni > 1 && nj > 1 ? (ni - 1) * (nj - 1) : 0;
    if (faces_size == 3) {
        auto *t = new qor::UnstructMeshElement<3>(2 * cells, -1);
        size_t e = 0;
        for (int j = 0; j + 1 < nj; ++j)
            for (int i = 0; i + 1 < ni; ++i) {
                const int p = i + j * ni;
                t->elements[e++] = {p, p + 1, p + ni + 1};
                t->elements[e++] = {p, p + ni + 1, p + ni};
            }
        return t;
    }
    auto *t = new qor::UnstructMeshElement<4>(cells, -1);
    size_t e = 0;
    for (int j = 0; j + 1 < nj; ++j)
        for (int i = 0; i + 1 < ni; ++i) {
            const int p = i + j * ni;
            t->elements[e++] = {p, p + 1, p + ni + 1, p + ni};
        }
    return t;
}

// Each quadrilateral cut along its diagonal from corner 0 to corner 2. Read
// through the base, so that topologies made by another module's copy of the
// class are cut too.
qor::TopologyBase *halves_of(const qor::UnstructMeshBase &quads) {
    const int count = quads.size().first;
    auto *t = new qor::UnstructMeshElement<3>(2 * count, -1);
    for (int e = 0; e < count; ++e) {
        const int c0 = quads.index(e, 0), c2 = quads.index(e, 2);
        t->elements[size_t(2 * e)] = {c0, quads.index(e, 1), c2};
        t->elements[size_t(2 * e + 1)] = {c0, c2, quads.index(e, 3)};
    }
    return t;
}

// The new topology is made from the old one before the old is replaced, so
// no copy of the master is needed.
void remesh_block(master_t &master, int faces_size, int b) {
    qor::TopologyBase *old = master.topology(b);
    std::unique_ptr<qor::TopologyBase> made;
    if (qor::StructMesh *grid = old->as_struct())
        made.reset(cells_of(*grid, faces_size));
    else if (qor::UnstructMeshBase *quads = old->as_unstruct();
             quads && quads->size().second == 4 && faces_size == 3)
        made.reset(halves_of(*quads));
    if (made)
        master.set_topology(b, made.release());
}

} // namespace

void destruct_mesh(master_t &master, int faces_size, int block) {
    if (faces_size != 3 && faces_size != 4)
        qor::raise<qor::IndexError>("field_proc", 111);
    if (block < 0) {
        const bool selection = has_selection(master);
        for (int b = 0; b < master.blocks_number(); ++b)
            if (block_chosen(master, b, selection))
                remesh_block(master, faces_size, b);
        return;
    }
    if (!qor::block_is_visible(block, master))
        return;
    remesh_block(master, faces_size, block);
}

void destruct_mesh_command(qor::field_data<double> &data) {
    dlgEditDestruct dialog(owner_window());
    if (dialog.do_modal() != ui::IDOK)
        return;
    ui::wait_cursor wait;
    destruct_mesh(data.master, dialog.faces_size, -1);
}

} // namespace klaro
