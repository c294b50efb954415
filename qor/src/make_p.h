#pragma once
// The make-pressure-field pipeline behind ext_make_p, with the dialog's values.
#include "step_dialogs.h"

// The processing of ext_make_p (no dialog): true when the result image was made
// and, with resection on, the resection succeeded.
bool make_pressure_field(const dlgMakeField &options, qor::imagesList &images,
                         qor::field_data<double> &data);
