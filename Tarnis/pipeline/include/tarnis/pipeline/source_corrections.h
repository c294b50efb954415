#pragma once

// The pipeline steps that correct the project's images in place: dark frames,
// flat fields, Gaussian smoothing and background work on the source images,
// smoothing and foreground thinning on the output cards.
#include "api/images_list.h"

// Frame shared by the six: an interactive run takes the undo snapshot before
// its dialog and makes it the undo step only once the dialog is accepted; an
// automatic run reads the remembered values and refuses (W log entry, false,
// nothing changed) when one is out of range. The images of the paint mode
// present in the list are changed in order; then the project images' list
// flag is set and the last image (for the output steps "Irefe_Isens" when
// present) becomes current. False only for a cancel or a refusal.
bool bconvert_dark_subtraction(qor::imagesList &list, bool interactive);
bool bconvert_flat_field_correction(qor::imagesList &list, bool interactive);
bool bconvert_filter_sources(qor::imagesList &list, bool interactive);
bool bconvert_background_work(qor::imagesList &list, bool interactive);
bool bconvert_filter_outputs(qor::imagesList &list, bool interactive);
bool bconvert_foreground_thinning(qor::imagesList &list, bool interactive);
