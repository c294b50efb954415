/*
 * Moves marker sets between images through the shared MarkersBuffer, and fills the pipeline's four
 * primary marker sets from the project's source images.
 */
#include "tarnis/marker_steps.h"

#include "tarnis/operation_frame.h"
#include "tarnis/pipeline_frame.h"

#include "algorithms/align_by_triangles.h"

void bconvert_markers_copy(qor::imagesList &list) {
    if (qor::image *img = list.current())
        MarkersBuffer.copy_markers(img->markers);
}

void bconvert_markers_paste(qor::imagesList &list) {
    qor::image *img = list.current();
    const int n = MarkersBuffer.size();
    // A buffer of 1 to 1000 markers; any other is passed over silently.
    if (!img || n < 1 || n > 1000)
        return;
    // Every refused paste has returned by now and leaves no snapshot. It has to precede the copy,
    // or undo would bring back the new markers.
    save_undo_snapshot(list);
    img->markers.copy_markers(MarkersBuffer);
}

void bconvert_store_primary_markers(qor::imagesList &list) {
    // The order fixes the slot in PrimaryMarkers: wind_off_sens, for example, goes to slot 2.
    const char *const names[] = {tarnis::wind_off_refe, tarnis::wind_on_refe, tarnis::wind_off_sens,
                                 tarnis::wind_on_sens};
    for (std::size_t k = 0; k < 4; ++k) {
        const qor::image *img = tarnis::project_image(list, names[k]);
        // An absent image, or one without markers, leaves its slot as it was.
        if (img && img->markers.size() > 0)
            markers_copy_selected(img->markers, tarnis::Pipeline.PrimaryMarkers[k]);
    }
}
