// Operations whose bodies are not built yet. A pending action tells the user
// that its item is not available yet and changes nothing. Each block goes when
// its bodies arrive.

#include "tarnis/edit_operations.h"
#include "tarnis/filter_operations.h"
#include "tarnis/marker_operations.h"
#include "tarnis/memory_cell_operations.h"
#include "tarnis/project_opening.h"
#include "tarnis/roi_copy_paste.h"
#include "tarnis/zeveveva_entries.h"

#include "api/log.h"
#include "daxo/messages.h"

#include <string>

namespace {

void not_available(const std::string& item_text) {
    const std::string text = item_text + " is not available yet";
    get_log().set_level(3).write(text);
    qor::message(text, false);
}

} // namespace

#define PENDING_ACTION(body, item_text)                                                            \
    void body(qor::imagesList&) {                                                                  \
        not_available(item_text);                                                                  \
    }

// marker_operations.h
PENDING_ACTION(op_auto_mark, "Auto Mark...")
PENDING_ACTION(op_auto_mark_by_reference, "Auto Mark by Reference...")
PENDING_ACTION(op_revise_markers, "Revise Markers...")
PENDING_ACTION(op_revise_marker_centers, "Revise Markers (Centers)...")
PENDING_ACTION(op_markers_statistics, "Markers Statistics")
PENDING_ACTION(op_fill_up_markers, "Fill Up Markers...")
PENDING_ACTION(op_draw_artificial_markers, "Draw Artificial Markers...")
PENDING_ACTION(op_triangulation_draw, "Triangulation Draw")

// zeveveva_entries.h
PENDING_ACTION(bconvert_automatic_marking_action, "Automatic Marking...")
PENDING_ACTION(bconvert_revise_markers_action, "Markers Precise Positioning...")
PENDING_ACTION(bconvert_numerate_markers_action, "Numerate Markers...")
PENDING_ACTION(bconvert_fill_up_markers_action, "Fill Up All Markers...")
PENDING_ACTION(bconvert_align_images_action, "Alignment of Images...")
PENDING_ACTION(bconvert_save_results_action, "Save Results")
PENDING_ACTION(bconvert_use_wind_off_sens_markers_action, "USE \"Wind-Off-Sens\" Markers")
PENDING_ACTION(bconvert_automatic_convert_action, "Automatic Convert...")
PENDING_ACTION(bconvert_close_project, "Close Project")

// project_opening.h
PENDING_ACTION(bconvert_open_project, "Open Project...")
PENDING_ACTION(bconvert_convert_list, "Automatic Convert List...")

// roi_copy_paste.h
PENDING_ACTION(bconvert_roi_align_copy, "ROI Align & Copy...")
