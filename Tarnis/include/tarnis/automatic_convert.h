#pragma once

// The automatic run over the project's images: the checked steps in their fixed
// order, the report and the restore of the source images.
#include "api/images_list.h"

bool bconvert_automatic_convert(qor::imagesList &list, bool interactive);
