#pragma once

// The range of the processed values shown in a dialog's MIN and MAX before it
// opens.
#include "algorithms/core/mask_arithmetic.h"
#include "api/image.h"

namespace tarnis {

struct show_processed_range {
    template <class Dialog> void operator()(Dialog &d, const qor::image &im) const {
        masked_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), d.m_image_min,
                       d.m_image_max);
    }
};

} // namespace tarnis
