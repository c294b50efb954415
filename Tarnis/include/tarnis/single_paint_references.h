#pragma once

// The reference regions of a single-paint project.
#include "api/images_list.h"

void bconvert_references_action(qor::imagesList& list);
