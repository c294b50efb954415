#include "daxo/field_data.h"

namespace qor {

field_data<double>& get_field_data() {
    // Never destroyed: modules may still read its families while they unload.
    static field_data<double>* const data = new field_data<double>();
    return *data;
}

} // namespace qor
