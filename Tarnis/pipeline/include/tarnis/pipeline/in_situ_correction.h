#pragma once

// Correcting a result image of the field calculation by the pressure ports of
// the list's marker set.
#include "api/images_list.h"

// False when the dialog is cancelled, the list holds no port or no source
// image gives the size; true otherwise, also when the correction fails.
bool bconvert_correct_in_situ(qor::imagesList &list, bool interactive);
