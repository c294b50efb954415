#include "api/field_selection.h"

#include "api/field_data.h"
#include "daxo/field_data.h"

namespace qor {

bool block_is_visible(int block, FieldMaster<xyzVec<double>>& master) {
    field_data<double>& data = get_field_data();
    if (block < 0 || block >= master.blocks_number())
        return false;
    std::string& family = master.nodes[block].label;
    if (family.empty())
        family = base_family_name();
    auto it = data.families.find(family);
    return it != data.families.end() && it->second.shown;
}

} // namespace qor
