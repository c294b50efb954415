#pragma once

// The marker steps of the pipeline on the source images (search, precise
// positioning, numbering, fill-up, taking over the wind-off sensitive markers)
// and the marker commands: copy and paste through MarkersBuffer, the primary
// markers.
#include "api/images_list.h"

// Each (list, interactive) step: an interactive run takes the undo snapshot
// before its dialog and makes it the undo step once the dialog is accepted; an
// automatic run reads the remembered values and refuses (W log entry, false,
// nothing changed) when one is out of range. The images of the paint mode
// present in the list are processed in order; then the project images' list
// flag is set and the last image becomes current. False only for a cancel or
// a refusal.
//
// Automatic marking searches the markers anew (renumbered after the project's
// marker file or the wind-off sensitive markers when asked) and, on a double
// paint project whose four images carried markers, runs the two-camera
// calibration and deformation; with "Select Only Fixed Markers" it searches
// nothing. It and precise positioning empty PrimaryMarkers first.
bool bconvert_automatic_marking(qor::imagesList &list, bool interactive);
bool bconvert_revise_markers(qor::imagesList &list, bool interactive);
bool bconvert_numerate_markers(qor::imagesList &list, bool interactive);
bool bconvert_fill_up_markers(qor::imagesList &list, bool interactive);
// The two-camera calibration, then the deformation when it succeeded; true when
// both did.
bool calibrate_and_deform(qor::imagesList &list, bool show);
// Position copies of the wind-off sensitive markers replace the other source
// images' markers, then precise positioning runs without its dialog.
void bconvert_use_wind_off_sens_markers(qor::imagesList &list, bool interactive);

void bconvert_markers_copy(qor::imagesList &list);
void bconvert_markers_paste(qor::imagesList &list);

// For each source image present with markers, in the order of
// pipeline_state::PrimaryMarkers, its entry becomes a position copy of its
// markers (ids 1 to n); the other entries keep theirs. No undo snapshot.
void bconvert_store_primary_markers(qor::imagesList &list);
