/*
 * Appends copies of blocks from one field master to another, or to the same one, and removes the
 * selected blocks together with fields left without data. A copy first creates the fields the
 * destination lacks, then adds the block and its nodes, then fills the values by field name, and
 * last builds a new topology. The rest works out the clipboard file's path from the running
 * program's name and stores it in a record.
 */
#include "api/field_copy.h"

#include "api/field_selection.h"
#include "api/path_utils.h"
#include "daxo/settings.h"
#include "grid_access.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace qor {

namespace {

using grid::master_t;
using grid::V;

// Copies the source's values of block i into the destination's block e, when
// both fields hold values of one kind and the source has n of them there.
template <class T>
void copy_typed(FieldBase<V>* to, const FieldBase<V>* from, int e, int i, int n) {
    // The static casts hold only because copy_values() has compared the kinds of both fields and
    // picks T from that kind.
    const auto& src = static_cast<const Field<T, V>*>(from)->blocks;
    if (!src.has_data(i) || src[i].size < n)
        return;
    auto* dst = static_cast<Field<T, V>*>(to);
    // Allocate before reading src[i].data: source and destination may be the same field.
    dst->set_block(e, n);
    std::copy(src[i].data, src[i].data + n, dst->blocks[e].data);
}

void copy_values(FieldBase<V>* to, const FieldBase<V>* from, int e, int i, int n) {
    // A field that fails these tests is skipped silently, and the destination's block stays as it
    // was.
    if (!to || !from || to->element() != from->element() || !from->has_data(i) || n <= 0)
        return;
    switch (from->element()) {
    case field_element::scalar:
        copy_typed<double>(to, from, e, i, n);
        break;
    case field_element::flag:
        copy_typed<bool>(to, from, e, i, n);
        break;
    case field_element::vector:
        copy_typed<V>(to, from, e, i, n);
        break;
    }
}

// N must equal list.corners, as N indices are read from each element. The caller owns the new mesh
// and passes it to set_topology().
template <int N>
UnstructMeshElement<N>* copy_elements(const grid::elements& list) {
    auto* t = new UnstructMeshElement<N>(list.count, -1);
    for (int e = 0; e < list.count; ++e)
        std::copy(list[e], list[e] + N, t->elements[size_t(e)].begin());
    return t;
}

std::string executable_name() {
    char buffer[PATH_MAX + 1];
    // readlink() adds no terminating zero; the buffer's one extra byte leaves room for it even
    // when PATH_MAX characters come back.
    const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return "";
    buffer[n] = '\0';
    // Keeps what follows the last slash: "/usr/bin/tool" gives "tool".
    const char* slash = std::strrchr(buffer, '/');
    return slash ? slash + 1 : buffer;
}

} // namespace

// Appends block i of s as the last block of d; an index outside s does nothing.
void copy_block(master_t& d, const master_t& s, int i) {
    if (i < 0 || i >= s.blocks_number())
        return;
    TopologyBase* topo = grid::topology_of(s, i);
    UnstructMeshBase* elements = topo && !topo->as_struct() ? topo->as_unstruct() : nullptr;
    if (elements) {
        const int corners = elements->size().second;
        if (corners != 3 && corners != 4)
            raise<IndexError>("field_selection", 482); // before anything changes
    }

    for (const FieldBase<V>* f : s.fields)
        if (!is_internal_name(f->name()) && d.field_index(f->name()) < 0)
            d.add_double_field()->set_name(f->name());
    const bool normals = s.field_index("$_N") >= 0;
    const bool flags = s.field_index("$_selection") >= 0;
    if (normals && d.field_index("$_N") < 0)
        d.add_vector_field()->set_name("$_N");
    if (flags && d.field_index("$_selection") < 0)
        d.add_bool_field()->set_name("$_selection");

    // The new block takes the old block count as its index, so i still names the source block when
    // d and s are one master.
    const int e = d.blocks_number();
    d.resize(e + 1);
    const int n = s.nodes_number(i);
    d.set_nodes_number(e, n);
    std::copy(s.nodes[i].data, s.nodes[i].data + n, d.nodes[e].data);

    // The source's field list is read by index: with d and s one master it has
    // grown by nothing, since every name was there already.
    for (size_t k = 0; k < s.fields.size(); ++k) {
        const FieldBase<V>* f = s.fields[k];
        if (is_internal_name(f->name()) || !f->has_data(i))
            continue;
        copy_values(d.find_field(f->name()), f, e, i, n);
    }
    if (normals)
        copy_values(d.find_field("$_N"), s.find_field("$_N"), e, i, n);
    if (flags) {
        FieldBase<V>* to = d.find_field("$_selection");
        if (to && to->element() == field_element::flag && n > 0) {
            auto* f = static_cast<Field<bool, V>*>(to);
            f->set_block(e, n);
            // The selection is not copied: the new block starts with every node unselected.
            std::fill(f->blocks[e].data, f->blocks[e].data + n, false);
        }
    }

    if (!topo)
        return;
    if (const StructMesh* st = topo->as_struct()) {
        d.set_topology(e, new StructMesh(st->ni, st->nj));
    } else if (elements) {
        grid::elements list;
        list.load(elements);
        if (list.corners == 3)
            d.set_topology(e, copy_elements<3>(list));
        else
            d.set_topology(e, copy_elements<4>(list));
    }
}

void copy_blocks(master_t& d, master_t& s, bool all) {
    // The count is taken before the loop. With d and s one master each copy adds a block, and a
    // live count would go on to copy the copies.
    const int count = s.blocks_number();
    for (int b = 0; b < count; ++b)
        if (all || block_selection_state(s, b) != 0)
            copy_block(d, s, b);
}

void erase_selected_blocks(master_t& m) {
    // Backwards, because erasing block b moves the later ones down: the indices still to be
    // visited stay right.
    for (int b = m.blocks_number() - 1; b >= 0; --b)
        if (block_selection_state(m, b) != 0)
            m.erase_block(b);
    // A field goes when no remaining block has data for it, internal fields included; if no block
    // remains, all fields go.
    for (int k = int(m.fields.size()) - 1; k >= 0; --k) {
        bool used = false;
        for (int b = 0; b < m.blocks_number() && !used; ++b)
            used = m.fields[size_t(k)]->has_data(b);
        if (!used)
            m.erase_field(k);
    }
}

bool clipboard_file_path(char* record) { return clipboard_file_path(record, executable_name()); }

bool clipboard_file_path(char* record, const std::string& program) {
    if (program.empty())
        return false;
    const std::string path = settings_folder() + replace_ext(program, "xyz");
    // The + 1 is the terminating zero, which is copied too. A path that does not fit leaves the
    // record untouched.
    if (path.size() + 1 > clipboard_record_size - clipboard_path_offset)
        return false;
    std::memcpy(record + clipboard_path_offset, path.c_str(), path.size() + 1);
    return true;
}

} // namespace qor
