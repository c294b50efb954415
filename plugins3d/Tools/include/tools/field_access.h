#pragma once

// Safe views of a field master for the Tools operations: functions found by
// name and kind, node values only where a block's store covers its nodes, and
// the node selection read once per run.
#include "api/field_master.h"

#include <string>

namespace tools {

using scalar_field = qor::Field<double, qor::xyzVec<double>>;
using vector_field = qor::Field<qor::xyzVec<double>, qor::xyzVec<double>>;
using flag_field = qor::Field<bool, qor::xyzVec<double>>;

// The first field of that name when it holds doubles (vectors); null when there
// is none or it holds values of another kind.
scalar_field *find_scalar(const qor::FieldMaster<qor::xyzVec<double>> &master,
                          const std::string &name);
vector_field *find_vector(const qor::FieldMaster<qor::xyzVec<double>> &master,
                          const std::string &name);

// The field's values on block b when they cover every node of the block; null
// otherwise (no data, or a store shorter than the block).
template <class T>
T *block_values(qor::Field<T, qor::xyzVec<double>> *f,
                const qor::FieldMaster<qor::xyzVec<double>> &master, int b) {
    if (!f || !f->has_data(b) || f->blocks[b].size < master.nodes_number(b))
        return nullptr;
    return f->blocks[b].data;
}

// The node selection of a run. A master without a "$_selection" of flags has
// none; with one, some node must be set for the run to be restricted.
class node_selection {
  public:
    explicit node_selection(qor::FieldMaster<qor::xyzVec<double>> &master);
    bool active() const { return field_ != nullptr; }
    // Node n of block b; every node when no selection is active.
    bool selected(int b, int n) const;
    // The flags of block b, null when the block has none (nothing selected).
    const bool *flags(int b) const;

  private:
    flag_field *field_ = nullptr;
    const qor::FieldMaster<qor::xyzVec<double>> *master_ = nullptr;
};

} // namespace tools
