#pragma once

// Writing a conversion's results next to the project: the result cards, the
// ROI masks and markers of the images, the grid and the project file, whose
// names are brought up to date.
#include "api/images_list.h"

// Files named after the project file; may ask "Overwrite markers?".
void bconvert_save_results(qor::imagesList &list);
// A test point's results, named after its wind-on sensitive image and written
// in that image's folder; asks nothing and writes no source image's markers.
void bconvert_save_point_results(qor::imagesList &list);
