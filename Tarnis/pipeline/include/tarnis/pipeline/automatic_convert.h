#pragma once

// The automatic run over the project's images: the checked steps in their fixed
// order, the report and the restore of the source images.
#include "api/image.h"
#include "api/images_list.h"

#include <functional>

// True when every chosen step ran; false for a cancelled scenario, a card
// choice that does not fit the paint mode (logged), a failed alignment or a
// field calculation that refused. The source images, quiet_mode and the wait
// cursor are back as they were on every way out, an exception included.
bool bconvert_automatic_convert(qor::imagesList &list, bool interactive);

namespace tarnis {

// The run's clock in milliseconds; a monotonic one unless replaced. An empty
// function puts the monotonic clock back.
void set_convert_clock(std::function<long long()> clock);

// The step bodies the run calls; tests put recorders in their place.
struct convert_step_bodies {
    using step = std::function<bool(qor::imagesList &, bool)>;
    step dark, flat, automark, revise, fill_up, filter, background, distortion, align, convert,
        fg_thin, final_filter, correct_in_situ;
    std::function<void(qor::image &, bool &)> resect;
};
// The process's bodies; reset_convert_steps puts the real ones back.
convert_step_bodies &convert_steps();
void reset_convert_steps();

} // namespace tarnis
