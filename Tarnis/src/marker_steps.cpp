#include "tarnis/marker_steps.h"

#include "tarnis/operation_frame.h"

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
    save_undo_snapshot(list);
    img->markers.copy_markers(MarkersBuffer);
}
