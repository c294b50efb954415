#pragma once

// Enable tests that menu records of the plug-ins hold.
#include "api/field_data.h"
#include "api/images_list.h"
#include "daxo/export.h"

// The list holds an image.
DAXO_API bool image_is_present(const qor::imagesList& list);
// The field data holds a grid: at least one block.
DAXO_API bool mesh_is_present(qor::field_data<double>& data);
// A grid with at least one field function that is not the system's own.
DAXO_API bool field_is_present(qor::field_data<double>& data);
// The current function name names a field function that is not the system's own.
DAXO_API bool field_is_active(qor::field_data<double>& data);
