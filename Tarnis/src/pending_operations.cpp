// Operations whose bodies are not built yet. A pending action tells the user
// that its item is not available yet and changes nothing. Each block goes when
// its bodies arrive.

#include "tarnis/background_operations.h"
#include "tarnis/edit_operations.h"
#include "tarnis/filter_operations.h"
#include "tarnis/marker_operations.h"
#include "tarnis/memory_cell_operations.h"
#include "tarnis/roi_copy_paste.h"
#include "tarnis/tools_operations.h"
#include "tarnis/zeveveva_entries.h"

#include "api/log.h"
#include "daxo/messages.h"

#include <string>

namespace {

// Builds one sentence from the menu text and sends it to the log and to a message box, so both
// carry the same words: "Zoom ROI" gives "Zoom ROI is not available yet". It gets no image list
// and so has nothing of the project to alter.
void not_available(const std::string& item_text) {
    // The item text goes in as it stands, with leading spaces and any $ sign. The test of the
    // pending actions joins the name in the menu record with the same ending and compares exactly,
    // so an item text here has to equal that name and the ending has to change in both places.
    const std::string text = item_text + " is not available yet";
    // The entry is written before the box is raised, so it is already logged while the user still
    // has the box in front of them.
    get_log().set_level(3).write(text);
    // One box per action is the rule: the test expects exactly one shown item and wants it to be a
    // message.
    qor::message(text, false);
}

} // namespace

// Expands to a whole function definition, so its uses take no semicolon:
// PENDING_ACTION(op_zoom_roi, "Zoom ROI") becomes void op_zoom_roi(qor::imagesList&) with a single
// call in it. The list parameter has no name, so the body cannot reach the images, the selection
// or the undo snapshot. The uses stand outside the unnamed namespace because other files must be
// able to link to these functions. Once a real body exists elsewhere, its line here has to go, or
// the program has two definitions of one function.
#define PENDING_ACTION(body, item_text)                                                            \
    void body(qor::imagesList&) {                                                                  \
        not_available(item_text);                                                                  \
    }

// memory_cell_operations.h
PENDING_ACTION(op_image_to_memory, "Image -> M ...")
PENDING_ACTION(op_current_to_memory, "  X -> M")
PENDING_ACTION(op_memory_to_current, "  M -> X")
PENDING_ACTION(op_exchange_with_memory, "  X <-> M")
PENDING_ACTION(op_memory_plus_current, "  M + X")
PENDING_ACTION(op_memory_minus_current, "  M - X")
PENDING_ACTION(op_memory_times_current, "  M * X")
PENDING_ACTION(op_memory_over_current, "  M / X")
PENDING_ACTION(op_current_minus_memory, "  X - M")
PENDING_ACTION(op_current_over_memory, "  X / M")
PENDING_ACTION(op_squared_deviation, "  (X-M)^2")

// edit_operations.h
PENDING_ACTION(op_arithmetic, "Arithmetic...")
PENDING_ACTION(op_image_arithmetic, "Image Arithmetic...")
PENDING_ACTION(op_cut_off_intensities, "Cut off Intensities...")
PENDING_ACTION(op_conservative_invert, "Conservative Invert")
PENDING_ACTION(op_flip_rotate, "Flip/Rotate...")
PENDING_ACTION(op_scale_rotate_shift, "Scale,Rotate,Shift...")
PENDING_ACTION(op_scale_rotate_relative, "Scale,Rotate Relative...")
PENDING_ACTION(op_image_resize, "Image Resize...")
PENDING_ACTION(op_image_trim_lengthen, "Image Trim/Lengthen...")
PENDING_ACTION(op_zoom_roi, "Zoom ROI")
PENDING_ACTION(op_flood_roi, "Flood ROI...")
PENDING_ACTION(op_fill_up, "Fill Up...")
PENDING_ACTION(op_fill_up_background, "Fill Up BackGround")

// filter_operations.h
PENDING_ACTION(op_deblur_1d, "1D DeBlur")
PENDING_ACTION(op_wiener_filter, "Wiener Filter...")
PENDING_ACTION(op_3d_filter, "3D Filter...")
PENDING_ACTION(op_gauss_filter_fast, "Gauss Filter Fast...")
PENDING_ACTION(op_median_filter, "Median Filter...")
PENDING_ACTION(op_median_filter_fast, "Median Fast Filter...")
PENDING_ACTION(op_directional_gauss, "Directional Gauss Filter...")
PENDING_ACTION(op_directional_median, "Directional Median Filter...")
PENDING_ACTION(op_ranged_filters, "Ranged Filters...")
PENDING_ACTION(op_filter_threshold, "Filter/Threshold...")

// marker_operations.h
PENDING_ACTION(op_auto_mark, "Auto Mark...")
PENDING_ACTION(op_auto_mark_by_reference, "Auto Mark by Reference...")
PENDING_ACTION(op_revise_markers, "Revise Markers...")
PENDING_ACTION(op_revise_marker_centers, "Revise Markers (Centers)...")
PENDING_ACTION(op_markers_statistics, "Markers Statistics")
PENDING_ACTION(op_fill_up_markers, "Fill Up Markers...")
PENDING_ACTION(op_draw_artificial_markers, "Draw Artificial Markers...")
PENDING_ACTION(op_triangulation_draw, "Triangulation Draw")

// tools_operations.h
PENDING_ACTION(op_summary, "Summary...")
PENDING_ACTION(op_dark_field_subtraction, "Dark Field Subtraction...")
PENDING_ACTION(op_flat_field_correction, "Flat Field Correction...")
PENDING_ACTION(op_optical_distortion, "Optical Distortion Correction...")
PENDING_ACTION(op_image_alignment, "Image Alignment...")
PENDING_ACTION(op_divide_image, "Divide Image by Image...")
PENDING_ACTION(op_pressure_ports, "Pressure Ports...")

// background_operations.h
PENDING_ACTION(op_open_background, "Open BackGround...")
PENDING_ACTION(op_save_background, "Save BackGround As...")
PENDING_ACTION(op_background, "BackGround...")
PENDING_ACTION(op_reset_background, "Reset BackGround")
PENDING_ACTION(op_invert_background, "Invert BackGround")
PENDING_ACTION(op_background_to_roi, "BackGround->ROI")
PENDING_ACTION(op_roi_to_background, "ROI->BackGround")
PENDING_ACTION(op_foreground_thinning, "ForeGround Thinning...")
PENDING_ACTION(op_foreground_expansion, "ForeGround Expansion...")
PENDING_ACTION(op_wipe_background_regions, "Closed Regions Wipe$ BG...")
PENDING_ACTION(op_wipe_foreground_regions, "Closed Regions Wipe$ notBG...")
PENDING_ACTION(op_wipe_roi_regions, "Closed Regions Wipe$ ROI...")
PENDING_ACTION(op_wipe_outside_roi_regions, "Closed Regions Wipe$ notROI...")

// zeveveva_entries.h
PENDING_ACTION(bconvert_save_results_action, "Save Results")
PENDING_ACTION(bconvert_automatic_convert_action, "Automatic Convert...")
PENDING_ACTION(bconvert_close_project, "Close Project")

