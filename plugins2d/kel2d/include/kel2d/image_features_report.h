#pragma once

// The statistics of an image's active pixels (not background, inside the ROI)
// and of its markers, shown as one information message.
#include "api/image.h"

namespace kel2d {

// Positions that no pixel gives read (-1, -1). An image without its data or
// masks raises qor::AlgoError before anything is shown.
void image_features_report(const qor::image &im);

} // namespace kel2d
