#include "klaro/redirect_normal.h"

#include "api/field_selection.h"
#include "ui/cursor.h"

#include <utility>

namespace klaro {

namespace {

using V = qor::xyzVec<double>;

template <class T> void mirror_rows(T *values, int ni, int nj) {
    for (int j = 0; j < nj; ++j) {
        T *row = values + size_t(j) * size_t(ni);
        for (int i = 0; i < ni / 2; ++i)
            std::swap(row[i], row[ni - 1 - i]);
    }
}

// Block b of a field of values T mirrored row by row; false, and nothing
// changed, when it holds another count than the grid's.
template <class T> bool mirror_block(qor::FieldBase<V> *f, int b, int ni, int nj) {
    auto &a = static_cast<qor::Field<T, V> *>(f)->blocks[b];
    if (a.size != ni * nj)
        return false;
    mirror_rows(a.data, ni, nj);
    return true;
}

// Node values of field k on block b mirrored row by row: the user's functions,
// the selection and the normals, which are also negated since the block now
// faces the other way. The other system fields stay.
void mirror_field(master_t &master, int k, int b, int ni, int nj) {
    qor::FieldBase<V> *f = master.fields[size_t(k)];
    if (!f->has_data(b))
        return;
    const bool internal = !qor::is_user_function(master, k);
    if (internal && f->name() != "$_selection" && f->name() != "$_N")
        return;
    switch (f->element()) {
    case qor::field_element::scalar:
        mirror_block<double>(f, b, ni, nj);
        break;
    case qor::field_element::flag:
        mirror_block<bool>(f, b, ni, nj);
        break;
    case qor::field_element::vector:
        if (mirror_block<V>(f, b, ni, nj) && f->name() == "$_N") {
            auto &a = static_cast<qor::Field<V, V> *>(f)->blocks[b];
            for (int n = 0; n < a.size; ++n)
                a.data[n] = a.data[n] * -1.0;
        }
        break;
    }
}

// In an element block the nodes stay; only the normals turn.
void negate_normals(master_t &master, int b) {
    auto *f = master.find_field("$_N");
    if (!f || f->element() != qor::field_element::vector || !f->has_data(b))
        return;
    auto &a = static_cast<qor::Field<V, V> *>(f)->blocks[b];
    for (int n = 0; n < a.size; ++n)
        a.data[n] = a.data[n] * -1.0;
}

// Corner 0 stays; (c0, c1, c2) becomes (c0, c2, c1), (c0, c1, c2, c3) becomes
// (c0, c3, c2, c1): corners 1 and N - 1 exchange. Through the base, so that
// topologies made by another module's copy of the class turn too.
void reverse_corners(qor::UnstructMeshBase &u) {
    const auto [count, corners] = u.size();
    for (int e = 0; e < count; ++e) {
        const int first = u.index(e, 1), last = u.index(e, corners - 1);
        u.set(e, 1, last);
        u.set(e, corners - 1, first);
    }
}

} // namespace

void redirect_block_normals(master_t &master, int b) {
    if (!qor::block_is_visible(b, master))
        return;
    qor::TopologyBase *t = master.topology(b);
    if (qor::StructMesh *grid = t->as_struct()) {
        const int ni = grid->ni, nj = grid->nj;
        if (master.nodes[b].size != ni * nj)
            return;
        mirror_rows(master.nodes[b].data, ni, nj);
        for (int k = 0; k < int(master.fields.size()); ++k)
            mirror_field(master, k, b, ni, nj);
    } else if (qor::UnstructMeshBase *elements = t->as_unstruct()) {
        reverse_corners(*elements);
        negate_normals(master, b);
    }
}

void redirect_normals(master_t &master) {
    const bool selection = has_selection(master);
    for (int b = 0; b < master.blocks_number(); ++b)
        if (!selection || qor::block_selection_state(master, b) != 0)
            redirect_block_normals(master, b);
}

void redirect_normal_command(qor::field_data<double> &data) {
    ui::wait_cursor wait;
    redirect_normals(data.master);
}

} // namespace klaro
