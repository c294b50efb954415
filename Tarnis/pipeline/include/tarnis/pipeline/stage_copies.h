#pragma once

// Named working copies of a conversion project's images, one set per stage
// ("_dark_corrected", "_flat_corrected", "_mark", "_aligned") plus the two ROI
// copies: made where absent from the paint mode's sources, removed into the
// undo history, tested for presence; and the dark and flat corrections of one
// image. Names are exact; an existing copy is never replaced, and a source
// that is absent is passed over with a log entry.
#include "api/image.h"
#include "api/images_list.h"

void bconvert_make_roi_copies(qor::imagesList &list);
void bconvert_make_dark_corrected_copies(qor::imagesList &list);
// From the dark-corrected copy where present, else from the source.
void bconvert_make_flat_corrected_copies(qor::imagesList &list);
// From the flat-corrected copies when the paint's flat fields are present,
// else from the dark-corrected ones when its dark frames are, else from the
// sources.
void bconvert_make_mark_copies(qor::imagesList &list);
void bconvert_make_mark_copies_from_flat(qor::imagesList &list);
void bconvert_make_mark_copies_from_dark(qor::imagesList &list);
void bconvert_make_mark_copies_from_sources(qor::imagesList &list);
void bconvert_make_aligned_copies(qor::imagesList &list);

// Whatever the paint mode, every copy of the set that is present.
void bconvert_remove_roi_copies(qor::imagesList &list);
void bconvert_remove_dark_corrected_copies(qor::imagesList &list);
void bconvert_remove_flat_corrected_copies(qor::imagesList &list);
void bconvert_remove_mark_copies(qor::imagesList &list);
void bconvert_remove_aligned_copies(qor::imagesList &list);

// False for a paint mode other than "double", "single" and "Tsingle".
bool paint_flat_images_present(const qor::imagesList &list);
bool mark_copies_present(const qor::imagesList &list);
bool aligned_copies_present(const qor::imagesList &list);

// The dark frame's values taken from the image's, in single precision, over
// every pixel; refused (a message, false) for another size.
bool subtract_dark_image(qor::image &im, const qor::image &dark);
// The image divided by the flat normalised to its largest value outside the
// background, where that is at least 0.5; refused for another size or a flat
// whose largest value is below 1.
bool apply_flat_image(qor::image &im, const qor::image &flat);
