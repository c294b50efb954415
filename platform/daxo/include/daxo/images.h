#pragma once

#include "api/images_list.h"
#include "daxo/export.h"

namespace qor {

// The images list of the process, the same object for every module; made on
// first use with undo recording on, and kept until the process ends.
DAXO_API imagesList& get_images();

} // namespace qor
