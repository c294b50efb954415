// A module with its own copy of the core that reaches the process field data.
#include "api/field_selection.h"
#include "daxo/field_data.h"
#include "module_records.h"

namespace {

qor::field_data<double>* data() { return &qor::get_field_data(); }

void show_family(const char* name, bool shown) {
    qor::get_field_data().families[name].shown = shown;
}

// Visibility of a one-block master of the family, tested by this module's code.
bool family_visible(const char* name) {
    qor::FieldMaster<qor::xyzVec<double>> master;
    master.set_nodes_number(0, 1);
    master.set_block_family(0, name);
    return qor::block_is_visible(0, master);
}

field_data_record record{data, show_family, family_visible};

} // namespace

extern "C" __attribute__((visibility("default"))) field_data_record* GetInfoTest() {
    return &record;
}
