/*
 * Finds fields by name and element type, and tells which nodes the "$_selection" flags mark. The
 * public finders and node_selection share one typed lookup. The selection is judged once, at
 * construction: it counts if some block holds a set flag, and otherwise selected() answers true
 * for each node.
 */
#include "tools/field_access.h"

#include "api/field_selection.h"

namespace tools {

namespace {

template <class T>
qor::Field<T, qor::xyzVec<double>> *find_of(const qor::FieldMaster<qor::xyzVec<double>> &master,
                                            const std::string &name) {
    qor::FieldBase<qor::xyzVec<double>> *f = master.find_field(name);
    // This check makes the static_cast below valid; a field with the right name but another
    // element type gives null, just like a missing one.
    if (!f || f->element() != qor::element_of<T>())
        return nullptr;
    return static_cast<qor::Field<T, qor::xyzVec<double>> *>(f);
}

} // namespace

scalar_field *find_scalar(const qor::FieldMaster<qor::xyzVec<double>> &master,
                          const std::string &name) {
    return find_of<double>(master, name);
}

vector_field *find_vector(const qor::FieldMaster<qor::xyzVec<double>> &master,
                          const std::string &name) {
    return find_of<qor::xyzVec<double>>(master, name);
}

// The flags are read straight from the store: the runs test every corner of
// every element, and a block whose store is short reads as unselected.
node_selection::node_selection(qor::FieldMaster<qor::xyzVec<double>> &master) : master_(&master) {
    flag_field *f = find_of<bool>(master, "$_selection");
    if (!f)
        return;
    for (int b = 0; b < master.blocks_number(); ++b) {
        const bool *flags = block_values(f, master, b);
        if (!flags)
            continue;
        // Read as bytes because a bool holding something other than 0 or 1 is undefined to read;
        // here a nonzero byte counts as set.
        const auto *bytes = reinterpret_cast<const unsigned char *>(flags);
        for (int n = 0; n < master.nodes_number(b); ++n)
            if (bytes[n] != 0) {
                field_ = f;
                return;
            }
    }
}

const bool *node_selection::flags(int b) const {
    return field_ ? block_values(field_, *master_, b) : nullptr;
}

bool node_selection::selected(int b, int n) const {
    if (!field_)
        return true;
    const bool *f = flags(b);
    return f && reinterpret_cast<const unsigned char *>(f)[n] != 0;
}

} // namespace tools
