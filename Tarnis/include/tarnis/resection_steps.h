#pragma once

// The resection commands of the source images and of the output cards.
#include "api/images_list.h"

void bconvert_resect_images_action(qor::imagesList& list);
void bconvert_resect_outputs_action(qor::imagesList& list);
