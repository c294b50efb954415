#pragma once

// The 3-D grid: blocks of nodes, one topology per block, and the field
// functions over the blocks. The master keeps the three aligned: block b is
// node array b, topology b and block b of every field.
#include "api/field.h"
#include "api/topology.h"
#include "api/xyz_vec.h"

#include <string>
#include <utility>
#include <vector>

namespace qor {

class Line3;
struct Quad3;
class FieldPolyline;

struct node_ref {
    int block;
    int i;
    int j;
};

// Names beginning with "$_" are the system's own fields ("$_N" normals,
// "$_selection" flags): never listed, counted or written.
inline bool is_internal_name(const std::string& name) {
    return name.size() >= 2 && name[0] == '$' && name[1] == '_';
}

template <class V>
class FieldMaster {
public:
    block_store<V> nodes; // a block's label is its family name
    std::vector<FieldBase<V>*> fields;
    std::vector<TopologyBase*> topologies;

    FieldMaster() {}
    FieldMaster(const FieldMaster& other) { assign(other); }
    FieldMaster& operator=(const FieldMaster& other) {
        assign(other);
        return *this;
    }
    virtual ~FieldMaster();

    virtual int blocks_number() const { return nodes.count(); }
    virtual int nodes_number(int b) const { return nodes[b].size; }
    virtual std::pair<int, int> node_index(int b, int i, int j) const {
        return {b, topologies[size_t(b)]->index(i, j)};
    }
    virtual std::pair<int, int> node_index(int b, std::pair<int, int> ij) const {
        return {b, topologies[size_t(b)]->index(ij)};
    }
    virtual std::pair<int, int> node_index(const node_ref& ref) const {
        return {ref.block, topologies[size_t(ref.block)]->index(ref.i, ref.j)};
    }

    // A deep copy of the other master; a block without topology stays without.
    void assign(const FieldMaster& other);

    // Blocks.
    void resize(int n);
    // Creates blocks up to b; IndexError (field 643) for a negative b.
    void ensure_block(int b);
    // n nodes at (0, 0, 0); fields with data on b get n fresh values.
    void set_nodes_number(int b, int n);
    // The master owns the topology from the call on.
    void set_topology(int b, TopologyBase* topology);
    // StateError (field 870) when block b has none.
    TopologyBase* topology(int b) const;
    void erase_block(int b);
    std::string block_family(int b) const { return nodes[b].label; }
    void set_block_family(int b, const std::string& name) { nodes[b].label = name; }
    V& node(int b, int i, int j) { return nodes[b].data[topologies[size_t(b)]->index(i, j)]; }

    // Fields, appended with an empty name and no data on any block.
    Field<double, V>* add_double_field();
    Field<bool, V>* add_bool_field();
    Field<V, V>* add_vector_field();
    Field<double, V>* add_field() { return add_double_field(); }
    void attach_field(FieldBase<V>* field);
    // The first field of that name, -1 when there is none.
    int field_index(const std::string& name) const;
    // Null when no field has the name.
    FieldBase<V>* find_field(const std::string& name) const;
    FieldBase<V>* field_at(int k) const { return fields[size_t(k)]; }
    void erase_field(int k);
    void clear_fields();
    // Field k gets a new array of block b's node count.
    void allocate_field_block(int k, int b);
    int user_field_count() const;

    // Over the visible blocks with nodes (block_is_visible may name a block's
    // family); values at or below -1e10 are no values.
    bool function_limits(int k, double& min, double& max);
    double function_mean(int k);
    double function_deviation(int k);

    // Picking along a segment and the surface section, over the visible blocks
    // (field_pick.h, field_section.h). V is xyzVec<double>.
    bool intersect_ray(const Line3& segment, std::vector<int>& blocks,
                       std::vector<double>& parameters);
    bool nearest_node(double tolerance, const Line3& segment, int& block, int& node,
                      bool facing_only);
    bool pick_value(const std::string& name, const Line3& segment, double tolerance, V& point,
                    double& value, bool skip_undefined);
    bool section(const std::string& name, const Quad3& cut, double tolerance,
                 std::vector<FieldPolyline>& output, bool with_normals);
    // False when a triangle of a block other than `excluded` (-1: none), shown or
    // hidden, meets the line through p along u on the viewer's side of p (u points
    // away from the viewer); always true when not enabled. A meeting within 1e-9
    // of the field's box size of p does not hide it (field_visibility.h).
    bool is_point_visible(int excluded, const V& u, const V& p, bool enabled) const;

    // Fills "$_N" with a unit normal per node.
    void compute_normals();
    // The normal of node n of a structured block; nothing written otherwise.
    void structured_normal(int b, int n, V& out) const;
};

extern template class FieldMaster<xyzVec<double>>;

// True when field k's name does not begin with "$_".
template <class V>
bool is_user_function(const FieldMaster<V>& master, int k) {
    return !is_internal_name(master.fields[size_t(k)]->name());
}

// False when k is outside the list.
template <class V>
bool field_has_data_at(const std::vector<FieldBase<V>*>& fields, int k, int b) {
    return k >= 0 && k < int(fields.size()) && fields[size_t(k)]->has_data(b);
}

} // namespace qor
