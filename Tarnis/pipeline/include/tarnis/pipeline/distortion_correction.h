#pragma once

// The pipeline step that removes the lens distortion from the project's
// source images with the project's cameras.
#include "api/images_list.h"

// "double": the reference images with the reference camera, then the
// sensitive ones with the sensor camera; "single" and "Tsingle": the
// sensitive ones only; another mode: nothing. Absent images are skipped.
// Interactive runs take the undo snapshot first. Always true.
bool bconvert_distortion_correction(qor::imagesList &list, bool interactive);
