#pragma once

// "Alignment of Images...": the other source images brought into the geometry
// of "wind_off_sens" by their markers.
#include "api/images_list.h"

// Per paint mode, wind_on_sens, then (double paint) wind_on_refe and
// wind_off_refe are aligned onto wind_off_sens with CAlignment's values
// (shown when interactive, else the remembered ones, refused out of range).
// False for a cancel, a refusal or an alignment the user terminated (the
// pairs before it stay aligned, no list flag); otherwise the list flag is
// set, the last image becomes current and the result is true.
bool bconvert_align_images(qor::imagesList &list, bool interactive);
