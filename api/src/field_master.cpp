/*
 * Keeps the blocks of a mesh, each with nodes, a topology and a slot in every field, and computes
 * unit normals at the nodes. The master owns its topologies and fields as raw pointers, and the
 * methods that add, resize or erase blocks change nodes, topologies and fields together so that
 * one block index serves them all. Normals go into the vector field "$_N", in one pass over the
 * structured blocks and another over the unstructured ones.
 */
#include "api/field_master.h"
#include "grid_access.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace qor {

template <class V>
FieldMaster<V>::~FieldMaster() {
    clear_fields();
    resize_topologies(topologies, 0);
}

template <class V>
void FieldMaster<V>::assign(const FieldMaster& other) {
    // Without this test, self-assignment would delete the very fields it is about to clone.
    if (this == &other)
        return;
    clear_fields();
    nodes.assign(other.nodes);
    resize_topologies(topologies, 0);
    // Slots start as null, so a block without a topology in the source has none here either.
    topologies.resize(other.topologies.size(), nullptr);
    for (size_t b = 0; b < topologies.size(); ++b)
        if (other.topologies[b])
            topologies[b] = other.topologies[b]->clone();
    const int n = blocks_number();
    for (FieldBase<V>* f : other.fields) {
        // The clone is bound to this master, not to the one it came from.
        fields.push_back(f->clone(this));
        fields.back()->resize(n);
    }
}

template <class V>
void FieldMaster<V>::resize(int n) {
    if (n < 0)
        n = 0;
    nodes.resize(n);
    resize_topologies(topologies, n);
    for (FieldBase<V>* f : fields)
        f->resize(n);
}

// Grows the master on demand: with 2 blocks, b = 4 makes 5. It never shrinks it.
template <class V>
void FieldMaster<V>::ensure_block(int b) {
    if (b < 0)
        raise<IndexError>("field", 643);
    if (b >= blocks_number())
        resize(b + 1);
}

template <class V>
void FieldMaster<V>::set_nodes_number(int b, int n) {
    ensure_block(b);
    nodes[b].resize(n);
    // Only fields that already hold data here follow the new node count; the others stay
    // unallocated until something asks for their block.
    for (FieldBase<V>* f : fields)
        if (f->has_data(b))
            f->alloc(b, n);
}

template <class V>
void FieldMaster<V>::set_topology(int b, TopologyBase* topology) {
    // Ownership passes with the call: if ensure_block() throws, the topology is still freed.
    std::unique_ptr<TopologyBase> owned(topology);
    ensure_block(b);
    set_topology_at(topologies, b, owned.release());
}

// Callers may use the result without a null test, since a missing topology is raised as an error.
template <class V>
TopologyBase* FieldMaster<V>::topology(int b) const {
    if (b < 0 || b >= int(topologies.size()) || !topologies[size_t(b)])
        raise<StateError>("field", 870);
    return topologies[size_t(b)];
}

// Later blocks move down by one, so indices held by the caller go stale. b must be an existing
// block, as it is not checked here.
template <class V>
void FieldMaster<V>::erase_block(int b) {
    for (FieldBase<V>* f : fields)
        f->erase_block(b);
    if (b < int(topologies.size())) {
        delete topologies[size_t(b)];
        topologies.erase(topologies.begin() + b);
    }
    nodes.erase(b);
}

template <class V>
Field<double, V>* FieldMaster<V>::add_double_field() {
    auto* f = new Field<double, V>(this, "");
    attach_field(f);
    return f;
}

template <class V>
Field<bool, V>* FieldMaster<V>::add_bool_field() {
    auto* f = new Field<bool, V>(this, "");
    attach_field(f);
    return f;
}

template <class V>
Field<V, V>* FieldMaster<V>::add_vector_field() {
    auto* f = new Field<V, V>(this, "");
    attach_field(f);
    return f;
}

// Takes ownership: the field is deleted with the master or by erase_field(). The resize gives it a
// slot for each existing block.
template <class V>
void FieldMaster<V>::attach_field(FieldBase<V>* field) {
    field->master = this;
    fields.push_back(field);
    field->resize(blocks_number());
}

template <class V>
int FieldMaster<V>::field_index(const std::string& name) const {
    // With duplicate names the first field wins.
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k]->name() == name)
            return int(k);
    return -1;
}

template <class V>
FieldBase<V>* FieldMaster<V>::find_field(const std::string& name) const {
    int k = field_index(name);
    return k < 0 ? nullptr : fields[size_t(k)];
}

// Fields after k move down by one; a loop that erases should run backwards.
template <class V>
void FieldMaster<V>::erase_field(int k) {
    delete fields[size_t(k)];
    fields.erase(fields.begin() + k);
}

template <class V>
void FieldMaster<V>::clear_fields() {
    for (FieldBase<V>* f : fields)
        delete f;
    fields.clear();
}

template <class V>
void FieldMaster<V>::allocate_field_block(int k, int b) {
    ensure_block(b);
    fields[size_t(k)]->set_block(b, nodes[b].size);
}

template <class V>
int FieldMaster<V>::user_field_count() const {
    // Without blocks the answer is 0, even when named fields exist.
    if (blocks_number() == 0)
        return 0;
    int count = 0;
    for (const FieldBase<V>* f : fields)
        if (!is_internal_name(f->name()))
            ++count;
    return count;
}

namespace {

// The unit vector of (x, y, z); a zero vector stays zero.
template <class V>
inline void set_unit(V& out, double x, double y, double z) {
    // A zero length gives an infinite s instead of a trap, which the next test catches. The
    // components come by value, so out may be the vector they were read from.
    double s = 1.0 / std::sqrt(x * x + y * y + z * z);
    if (std::isinf(s)) {
        out.x = x;
        out.y = y;
        out.z = z;
    } else {
        out.x = x * s;
        out.y = y * s;
        out.z = z * s;
    }
}

// (a - c) x (b - d), normalised.
template <class V>
inline void set_quad_normal(V& out, const V& a, const V& b, const V& c, const V& d) {
    // The cross product of the diagonals. For the unit square (0,0), (1,0), (1,1), (0,1) in the
    // plane z = 0, they are (-1,-1,0) and (1,-1,0), whose product (0,0,2) becomes (0,0,1):
    // counter-clockwise corners face +z.
    double ux = a.x - c.x, uy = a.y - c.y, uz = a.z - c.z;
    double vx = b.x - d.x, vy = b.y - d.y, vz = b.z - d.z;
    set_unit(out, uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}

template <class V>
inline void add_cross(V& sum, const V& a, const V& b, const V& c, const V& d) {
    // (a - b) x (c - d)
    double ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z;
    double vx = c.x - d.x, vy = c.y - d.y, vz = c.z - d.z;
    sum.x += uy * vz - uz * vy;
    sum.y += uz * vx - ux * vz;
    sum.z += ux * vy - uy * vx;
}

// Adds one element's normal to its corners' sums; an element with a corner
// outside the block's nodes adds nothing.
template <class V>
inline void add_element(const V* p, V* sums, unsigned count, const int* k, int corners) {
    for (int j = 0; j < corners; ++j)
        if (unsigned(k[j]) >= count)
            return;
    // Must start at zero, which the default constructor ensures, because add_cross() adds to it.
    V n;
    // Left unnormalised, its length is twice the triangle's area, so larger elements weigh more at
    // a shared node. Corners (0,0,0), (2,0,0), (0,2,0) give (0,0,4) for an area of 2.
    if (corners == 3)
        add_cross(n, p[k[1]], p[k[0]], p[k[2]], p[k[1]]);
    else
        add_cross(n, p[k[2]], p[k[0]], p[k[3]], p[k[1]]);
    for (int j = 0; j < corners; ++j)
        sums[k[j]] += n;
}

template <int N, class V>
void add_elements(const UnstructMeshElement<N>& mesh, const V* p, V* sums, int count) {
    for (const auto& e : mesh.elements)
        add_element(p, sums, unsigned(count), e.data(), N);
}

} // namespace

template <class V>
void FieldMaster<V>::structured_normal(int b, int n, V& out) const {
    const StructMesh* s = topology(b)->as_struct();
    const int count = nodes[b].size;
    // On any of these conditions out keeps its old value.
    if (!s || !grid::grid_fits(*s, count) || n < 0 || n >= count)
        return;
    const int ni = s->ni, nj = s->nj;
    // Nodes run along i first: with ni = 4, node 6 has i = 2 and j = 1.
    const int i = n % ni, j = n / ni;
    // Neighbours are clamped at the border, making the difference one-sided there. In a grid with
    // a single row or column both diagonals lie on one line, and the normal is zero.
    const int im = i > 0 ? i - 1 : 0, ip = i + 1 < ni ? i + 1 : ni - 1;
    const int jm = j > 0 ? j - 1 : 0, jp = j + 1 < nj ? j + 1 : nj - 1;
    const V* p = nodes[b].data;
    set_quad_normal(out, p[s->index(im, jm)], p[s->index(ip, jm)], p[s->index(ip, jp)],
                    p[s->index(im, jp)]);
}

// Every block needs a topology before this call, since topology() raises an error for one without.
template <class V>
void FieldMaster<V>::compute_normals() {
    int k = field_index("$_N");
    if (k < 0) {
        add_vector_field()->set_name("$_N");
        k = int(fields.size()) - 1;
    }
    if (fields[size_t(k)]->element() != field_element::vector)
        return; // a "$_N" of another kind cannot hold normals
    auto& normals = static_cast<Field<V, V>&>(*fields[size_t(k)]);
    auto prepare = [&](int b) -> V* {
        // A block of the right size is reused, old values and all, so each path below has to
        // overwrite or clear it.
        if (!normals.has_data(b) || normals.blocks[b].size != nodes[b].size)
            allocate_field_block(k, b);
        return normals.blocks[b].data;
    };

    for (int b = 0; b < blocks_number(); ++b) {
        const StructMesh* s = topology(b)->as_struct();
        if (!s)
            continue;
        V* out = prepare(b);
        const V* p = nodes[b].data;
        const int count = nodes[b].size;
        const int ni = s->ni, nj = s->nj;
        if (!grid::grid_fits(*s, count)) {
            for (int n = 0; n < count; ++n)
                out[n].clear();
            continue;
        }
        for (int j = 0; j < nj; ++j) {
            // The same clamped neighbours as in structured_normal(), with the row pointers worked
            // out once per row. The size_t factors keep the product from overflowing int.
            const V* rm = p + size_t(j > 0 ? j - 1 : 0) * size_t(ni);
            const V* rp = p + size_t(j + 1 < nj ? j + 1 : nj - 1) * size_t(ni);
            V* row = out + size_t(j) * size_t(ni);
            for (int i = 0; i < ni; ++i) {
                const int im = i > 0 ? i - 1 : 0, ip = i + 1 < ni ? i + 1 : ni - 1;
                set_quad_normal(row[i], rm[im], rm[ip], rp[ip], rp[im]);
            }
        }
        for (int n = ni * nj; n < count; ++n) // nodes beyond the grid
            structured_normal(b, n, out[n]);
    }

    for (int b = 0; b < blocks_number(); ++b) {
        UnstructMeshBase* u = topology(b)->as_unstruct();
        if (!u)
            continue;
        V* sums = prepare(b);
        const V* p = nodes[b].data;
        const int count = nodes[b].size;
        // The output doubles as the accumulator, so normals from an earlier call must be cleared
        // first.
        for (int n = 0; n < count; ++n)
            sums[n].clear();
        if (auto* tri = dynamic_cast<const UnstructMeshElement<3>*>(u)) {
            add_elements(*tri, p, sums, count);
        } else if (auto* quad = dynamic_cast<const UnstructMeshElement<4>*>(u)) {
            add_elements(*quad, p, sums, count);
        } else {
            const auto [m, c] = u->size();
            // Elements with another number of corners add nothing, and their nodes keep zero
            // normals.
            if (c == 3 || c == 4) {
                int corners[4];
                for (int e = 0; e < m; ++e) {
                    for (int j = 0; j < c; ++j)
                        corners[j] = u->index(e, j);
                    add_element(p, sums, unsigned(count), corners, c);
                }
            }
        }
        // Only now are the sums complete. A node used by no element stays zero.
        for (int n = 0; n < count; ++n)
            set_unit(sums[n], sums[n].x, sums[n].y, sums[n].z);
    }
}

template class FieldMaster<xyzVec<double>>;

} // namespace qor
