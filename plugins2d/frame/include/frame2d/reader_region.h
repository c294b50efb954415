#pragma once

#include "api/image.h"
#include "daxo/plg2d_plug_info.h"

// The part of an nx by ny file a reader takes for the requested region: the
// whole file for an empty region, else the region clipped to the file (its y
// range counted from the file's bottom). Both lengths are cut down to
// multiples of 4. The image is re-created at the result's size (values 0, no
// background, all in the ROI); a length below 4 gives all zero and leaves the
// image as it was. A reader that writes every element of the three stores
// asks for them uncleared.
qor::qorRect reader_region(int nx, int ny, qor::image& im, const qor::qorRect& region,
                           bool cleared = true);
