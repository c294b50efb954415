#pragma once

// The field calculation command: the output cards from the source images.
#include "api/images_list.h"

void bconvert_field_calculation_action(qor::imagesList& list);
