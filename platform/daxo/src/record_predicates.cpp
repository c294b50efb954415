/*
 * Tells operation records whether the images or field data at hand allow them to run.
 */
#include "daxo/record_predicates.h"

bool image_is_present(const qor::imagesList& list) {
    return list.count() > 0;
}

bool mesh_is_present(qor::field_data<double>& data) {
    return data.master.blocks_number() > 0;
}

bool field_is_present(qor::field_data<double>& data) {
    return mesh_is_present(data) && data.master.user_field_count() > 0;
}

// Needs a chosen function that is not internal and that the master knows by name.
bool field_is_active(qor::field_data<double>& data) {
    return !data.function_name.empty() && !qor::is_internal_name(data.function_name) &&
           data.master.field_index(data.function_name) >= 0;
}
