#pragma once
// A 3-D view kept in a settings section between runs.

#include "api/field_viewing.h"
#include "qor/export.h"

// A key never written leaves its field as it is.
QORLIB_API void get_viewing_prefs(const char* section, qor::field_viewing<double>& view);
QORLIB_API void set_viewing_prefs(const char* section, const qor::field_viewing<double>& view);
