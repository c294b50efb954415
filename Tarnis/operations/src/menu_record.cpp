// The plug-in's menu record: every entry in menu order. The position of an
// entry decides its command identifier in the host, so the order and the
// separators are part of the record.
#include "tarnis/operations/menu_record.h"

#include "daxo/record_predicates.h"
#include "tarnis/operations/background_operations.h"
#include "tarnis/operations/edit_operations.h"
#include "tarnis/operations/enhancement_operations.h"
#include "tarnis/operations/filter_operations.h"
#include "tarnis/operations/marker_operations.h"
#include "tarnis/operations/memory_cell_operations.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/operations/tools_operations.h"
#include "tarnis/operations/transform_operations.h"
#include "tarnis/pipeline/field_calculation.h"
#include "tarnis/pipeline/marker_steps.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_opening.h"
#include "tarnis/pipeline/resection_steps.h"
#include "tarnis/pipeline/roi_copy_paste.h"
#include "tarnis/pipeline/single_paint_references.h"
#include "tarnis/pipeline/zeveveva_entries.h"

#include <span>

namespace {

// One entry: {} is a separator. The help file defaults to the group's.
struct entry {
    // The name also marks the kind of entry: null, the default left by {}, is what
    // build_menu_record takes for a separator. A real entry therefore needs a name, or its action
    // and help page are dropped without notice.
    const char* name = nullptr;
    // Passed on unchanged to the host's record. The fields are filled by position in the tables,
    // so the order of these members is the order of the values in each row, and moving a member
    // means changing the rows.
    const char* description = nullptr;
    // Some rows wrap an operation in action_of, as the marker and memory cell operations, which
    // return nothing, are. Others, such as op_invert_background, are given bare and must already
    // convert to action_fn.
    action_fn action = nullptr;
    // A page name inside the help file, without any path. It has to be set in each named entry,
    // since build_menu_record appends it to a string and a null pointer there is undefined
    // behaviour. Separators may leave it null because they are handled before that point.
    const char* page = nullptr;
    // Rows that say nothing need an image to be present. Others name their own condition:
    // undo_snapshot_present for UnDo, no_project_open for the list conversion, and always for Open
    // Project, which has to work before anything is loaded.
    enable_fn enabled = image_is_present;
    // Being the last member, it can be given only when the condition before it is written out too.
    // That is why rows such as Wiener Filter repeat image_is_present, although it is the default:
    // they need to reach this field to name filters.chm in a group whose own file is edit2d.chm.
    const char* help_file = nullptr;
};

// Positions 0 to 14.
const entry mc_entries[] = {
    {},
    {"Image -> M ...", "Copies ViewList Image into Memory Cell", action_of<op_image_to_memory>,
     "filters_mc0.htm"},
    {},
    {"  X -> M", "Copies Current Image into Memory Cell", action_of<op_current_to_memory>,
     "filters_mc1.htm"},
    {"  M -> X", "Copies Memory Cell to Current Image", action_of<op_memory_to_current>,
     "filters_mc2.htm"},
    {"  X <-> M", "Changes Memory Cell with Current Image", action_of<op_exchange_with_memory>,
     "filters_mc3.htm"},
    {},
    {"  M + X", "Adds Current Image to Memory Cell", action_of<op_memory_plus_current>,
     "filters_mc4.htm"},
    {"  M - X", "Subtracts Current Image from Memory Cell", action_of<op_memory_minus_current>,
     "filters_mc5.htm"},
    {"  M * X", "Multiplies Current Image with Memory Cell", action_of<op_memory_times_current>,
     "filters_mc7.htm"},
    {"  M / X", "Divides Memory Cell by Current Image", action_of<op_memory_over_current>,
     "filters_mc8.htm"},
    {},
    {"  X - M", "Subtracts Memory Cell from Current Image", action_of<op_current_minus_memory>,
     "filters_mc6.htm"},
    {"  X / M", "Divides Current Image by Memory Cell", action_of<op_current_over_memory>,
     "filters_mc9.htm"},
    {"  (X-M)^2", "Calculates Deviation of Current Image from Memory Cell",
     action_of<op_squared_deviation>, "filters_mc10.htm"},
};

// Positions 15 to 45.
const entry edit_entries[] = {
    {"UnDo", "One step UnDo", action_of<undo_last_operation>, "edit_arithmetic.htm",
     undo_snapshot_present},
    {},
    {"Arithmetic...", "Image +,-,*,/ with user defined Constant.", action_of<op_arithmetic>,
     "edit_arithmetic.htm"},
    {"Image Arithmetic...", "Image by Image +,-,*,/ with Apropriate BackGrounds and ROIs.",
     action_of<op_image_arithmetic>, "edit_image_arithmetic.htm"},
    {"Cut off Intensities...", "Cropping Intensity Vlaues Region.",
     action_of<op_cut_off_intensities>, "edit_cutoff.htm"},
    {"Conservative Invert", "Invert Image Firld Values w/o Changing Intensity Limits",
     action_of<op_conservative_invert>, "edit_invert.htm"},
    {},
    {"Flip/Rotate...", "Flips, Rotates Image (+-90 degrees only for Square Images)",
     action_of<op_flip_rotate>, "edit_flip.htm"},
    {"Scale,Rotate,Shift...",
     "Scales, Rotates and Shifts Image Sequentially Using Specified Values",
     action_of<op_scale_rotate_shift>, "edit_scrotsh.htm"},
    {"Scale,Rotate Relative...",
     "Scales, Shifts and Rotates Image Sequentially Using Origin and Target Points",
     action_of<op_scale_rotate_relative>, "edit_scshrot.htm"},
    {"Image Resize...", "Resizes Image According to Defined Dimensions", action_of<op_image_resize>,
     "edit_resize.htm"},
    {"Image Trim/Lengthen...", "Trims/Lengthens Image (Canvas) According to Defined Dimensions",
     action_of<op_image_trim_lengthen>, "edit_crop.htm"},
    {},
    {"Zoom ROI", "Zoom ROI Using BiCubic Damped Interpolation", action_of<op_zoom_roi>,
     "edit_zoom_ROI.htm"},
    {"Flood ROI...", "Flood ROI with User Defined Value", action_of<op_flood_roi>,
     "edit_flood.htm"},
    {"Fill Up...", "Fills Specified Regions by Border Dependent Values", action_of<op_fill_up>,
     "edit_fillup.htm"},
    {"Fill Up BackGround", "Fills BackGround Regions by Border Dependent Values",
     action_of<op_fill_up_background>, "edit_fillup_bg.htm"},
    {},
    {"1D DeBlur", "DeBlurring in 1 Dimension", action_of<op_deblur_1d>,
     "edit_circle_full_create.htm"},
    {},
    {"Wiener Filter...", "Performs Wiener Adaptive Filtering in Circle Window",
     action_of<op_wiener_filter>, "filters_wiener.htm", image_is_present, "filters.chm"},
    {"3D Filter...", "Performs MultiModal 3D Gauss Filtering in Circle Window",
     action_of<op_3d_filter>, "filters_3D.htm", image_is_present, "filters.chm"},
    {"Gauss Filter Fast...", "Performs Fast Gauussian based Filtering in Circle Window",
     action_of<op_gauss_filter_fast>, "edit_gaussfast.htm"},
    {"Median Filter...", "Performs Median Filtering in Circle Window", action_of<op_median_filter>,
     "edit_median.htm"},
    {"Median Fast Filter...", "Performs Median Fast Filtering in Circle Window by QSORT Method",
     action_of<op_median_filter_fast>, "edit_medianfast.htm"},
    {"Directional Gauss Filter...",
     "Performs Directional (by 2/4 markers) Gauss Filtering in Elliptic Window",
     action_of<op_directional_gauss>, "edit_medianfast.htm"},
    {"Directional Median Filter...",
     "Performs Directional (by 2/4 markers) Gauss Filtering in Elliptic Window",
     action_of<op_directional_median>, "edit_medianfast.htm"},
    {"Ranged Filters...",
     "Performs Flat/Gaussian/Median Filtering in Circle Window with user defined Range",
     action_of<op_ranged_filters>, "edit_rangedfilters.htm"},
    {},
    {"Filter/Threshold...", "Filter", action_of<op_filter_threshold>, "filter_image.htm",
     image_is_present, "kel2d.chm"},
    {},
};

// Positions 46 to 73.
const entry transform_entries[] = {
    {},
    {"Whiten/SoftFocus Transform...",
     "Performs Noise Whitening or Places Soft Focus Effect on Image",
     action_of<op_whiten_soft_focus>, "transform_whiten.htm"},
    {"McClellan Transform...", "Performs McClellan Transform on Image",
     action_of<op_mcclellan_transform>, "transform_mcclellan.htm"},
    {},
    {"2D Spectrum...",
     "Performs Calculation of Image Spectrum With Linear Output and Logarithmic Also",
     action_of<op_spectrum_2d>, "transform_spectrumFFT.htm"},
    {"2D Polar-Log Spectrum...", "Performs Calculation of Image Spectrum in Polar-Log Coordinates",
     action_of<op_polar_log_spectrum>, "transform_spectrumPL.htm"},
    {"Phase Only Data Retrieve", "Retrieves Phase Only Data Information From Image",
     action_of<op_phase_only_retrieve>, "transform_phase_retrieve.htm"},
    {"Cross Correlation (Phase Only)...",
     "Performs Cross Correlation of Two Images (Phase Only Version Included)",
     action_of<op_cross_correlation>, "transform_cross_corr.htm"},
    {},
    {"ROI Maximum Subpixel coordinates",
     "Performs Increasing Accuracy of Any ROI Group With Local Maximum Peak Position Determination",
     action_of<op_roi_maximum_subpixel>, "transform_interp_maxima.htm"},
    {"Shift Only Image Alignment...",
     "Performs Alignment of Images Using Cross-Correlation Based Shift",
     action_of<op_shift_only_alignment>, "transform_image_shift.htm"},
    {"Mellin Image Alignment...",
     "Performs Alignment of Images Using Fourier-Mellin Transform (FMT)",
     action_of<op_mellin_alignment>, "transform_mellin.htm"},
    {},
    {"Thinning of Steep Regions...",
     "Performs Thinning of Steep Regions (Borders) E.G. Due to High Degree Blur",
     action_of<op_steep_thinning>, "transform_steepthinning.htm"},
    {"UnSharp Mask...", "Performs Sharpening of Image Regions Using Limited UnSharp Mask Algorithm",
     action_of<op_unsharp_mask>, "transform_unsharpmask.htm"},
    {"Space-Variant Enhancement...",
     "Performs Space-Variant Image Enhancement By Simple Linear Combination Filtering",
     action_of<op_space_variant_enhancement>, "transform_dip1.htm"},
    {},
    {"DeInterlace...", "Performs DeInterlace of Image Lines Using Various Algorithms",
     action_of<op_deinterlace>, "transform_deint.htm"},
    {},
    {"Nonlinear Contrast...", "Changes Nonlinear Image Contrast", action_of<op_nonlinear_contrast>,
     "transform_nlcontrast.htm"},
    {"Weighted Hybrid Map...", "Performs Image Histogram/Plateau Equalization of Image",
     action_of<op_weighted_hybrid_map>, "transform_whm.htm"},
    {},
    {"Speckle Cell Removing...",
     "Performs Filtering According to Image Identified Speckle-Like Structure",
     action_of<op_speckle_cell_removing>, "transform_speckle.htm"},
    {"Speckle Removing (Crimmins)...",
     "Performs Filtering According to Image Identified Speckle-Like Structure by Crimmins",
     action_of<op_crimmins_speckle>, "transform_crimmins.htm"},
    {},
    {"3x3 Filters Set...", "Performs Filtering in 3x3 Window According to the Filter Choosen",
     action_of<op_3x3_filters>, "transform_3x3filters.htm"},
    {"3x3 Gradients Set...",
     "Performs Building of Gradients According to the Gradient kind Choosen",
     action_of<op_3x3_gradients>, "transform_3x3gradients.htm"},
    {"Morphological Filters Set...",
     "Performs Morphological Filtering According to the Filter and its Parameters Choosen",
     action_of<op_morphological_filters>, "transform_morphologic.htm"},
};

// Positions 74 to 87.
const entry markers_entries[] = {
    {},
    {"Auto Mark...", "Performs Markers Search Using Quick Algorithm", action_of<op_auto_mark>,
     "markers_automark.htm"},
    {"Auto Mark by Reference...", "Performs Markers Search Using Reference Marked Image",
     action_of<op_auto_mark_by_reference>, "markers_automark.htm"},
    {},
    {"Revise Markers...", "Recalculates Markers Positions with more Accuracy",
     action_of<op_revise_markers>, "markers_revise.htm"},
    {"Revise Markers (Centers)...", "Recalculates Markers Positions with more Precision",
     action_of<op_revise_marker_centers>, "markers_revise.htm"},
    {},
    {"Markers Statistics", "Calculates Markers Statistics for Choosen Image",
     action_of<op_markers_statistics>, "markers_stat.htm"},
    {},
    {"Fill Up Markers...", "Fills Marker Regions with Closely Spaced Values",
     action_of<op_fill_up_markers>, "markers_fillup.htm"},
    {},
    {"Draw Artificial Markers...",
     "Draw Artificial GaussLike Markers Based on PreCalculated Markers Positions",
     action_of<op_draw_artificial_markers>, "markers_draw.htm"},
    {},
    {"Triangulation Draw", "Performs Image Triangulation Using Defined BeforeHand Markers",
     action_of<op_triangulation_draw>, "markers_triangulationdraw.htm"},
};

// Positions 88 to 115.
const entry tools_entries[] = {
    {},
    {"Summary...", "Outputs Image Statistics Summary", action_of<op_summary>,
     "QORTools_summary.htm", image_is_present, "QORTools.chm"},
    {},
    {"Dark Field Subtraction...", "Performs Dark Field Subtraction",
     action_of<op_dark_field_subtraction>, "QORTools_darkfield.htm", image_is_present,
     "QORTools.chm"},
    {"Flat Field Correction...", "Performs Flat Field Correction",
     action_of<op_flat_field_correction>, "QORTools_flatfield.htm", image_is_present,
     "QORTools.chm"},
    {"Optical Distortion Correction...",
     "Eliminate Camera&Objective Lens Complex Spherical Distortion",
     action_of<op_optical_distortion>, "QORTools_distortion.htm", image_is_present, "QORTools.chm"},
    {},
    {"Open BackGround...", "Opens Image BackGround from IMP File", action_of<op_open_background>,
     "BackGround_background.htm", image_is_present, "BackGround.chm"},
    {"Save BackGround As...", "Saves Image BackGround to IMP File", action_of<op_save_background>,
     "BackGround_background.htm", current_image_has_background, "BackGround.chm"},
    {"BackGround...", "Performs Image BackGround Build/Select and Subtract/Compensate",
     action_of<op_background>, "BackGround_background.htm", image_is_present, "BackGround.chm"},
    {"Reset BackGround", "Destroys BackGround Regions on Image", action_of<op_reset_background>,
     "BackGround_resetbg.htm", current_image_has_background, "BackGround.chm"},
    {"Invert BackGround", "Inverts BackGround Regions on Image", op_invert_background,
     "BackGround_resetbg.htm", current_image_has_background, "BackGround.chm"},
    {"BackGround->ROI", "Moves BackGround Regions to ROI ones", op_background_to_roi,
     "BackGround_resetbg.htm", current_image_has_background, "BackGround.chm"},
    {"ROI->BackGround", "Moves ROI Regions to BackGround ones", op_roi_to_background,
     "BackGround_resetbg.htm", current_image_has_roi, "BackGround.chm"},
    {},
    {"ForeGround Thinning...", "Shrinks Image Regions by the Specified Pixels Number",
     action_of<op_foreground_thinning>, "BackGround_thinningbg.htm", image_is_present,
     "BackGround.chm"},
    {"ForeGround Expansion...", "Expands Image Regions by the Specified Pixels Number",
     action_of<op_foreground_expansion>, "BackGround_expandbg.htm", image_is_present,
     "BackGround.chm"},
    {},
    {"Closed Regions Wipe$ BG...",
     "Fills Image Boolean (BG/ROI) Closed (small) Regions with TRUE/FALSE for Binary Noise "
     "Elimination",
     action_of<op_wipe_background_regions>, "BackGround_spreadbg.htm", image_is_present,
     "BackGround.chm"},
    {"Closed Regions Wipe$ notBG...",
     "Fills Image Boolean (BG/ROI) Closed (small) Regions with TRUE/FALSE for Binary Noise "
     "Elimination",
     action_of<op_wipe_foreground_regions>, "BackGround_spreadbg.htm", image_is_present,
     "BackGround.chm"},
    {"Closed Regions Wipe$ ROI...",
     "Fills Image Boolean (BG/ROI) Closed (small) Regions with TRUE/FALSE for Binary Noise "
     "Elimination",
     action_of<op_wipe_roi_regions>, "BackGround_spreadbg.htm", image_is_present, "BackGround.chm"},
    {"Closed Regions Wipe$ notROI...",
     "Fills Image Boolean (BG/ROI) Closed (small) Regions with TRUE/FALSE for Binary Noise "
     "Elimination",
     action_of<op_wipe_outside_roi_regions>, "BackGround_spreadbg.htm", image_is_present,
     "BackGround.chm"},
    {},
    {"Image Alignment...", "Performs Image Alignment According to Markers Being Determined",
     action_of<op_image_alignment>, "QORTools_alignment.htm", image_is_present, "QORTools.chm"},
    {},
    {"Divide Image by Image...", "Performs Division of First Image by Second One",
     action_of<op_divide_image>, "QORTools_imagediv.htm", image_is_present, "QORTools.chm"},
    {},
    {"Pressure Ports...", "Performs Field Correction on the base of input Markers File",
     action_of<op_pressure_ports>, "QORTools_pports.htm", image_is_present, "QORTools.chm"},
};

// Positions 116 to 152.
const entry z_eveveva_entries[] = {
    {"Open Project...", "Open QOR Project", bconvert_open_project, "BConvert_open.htm", always},
    {},
    {"UnDo", "Single step UnDo", action_of<undo_last_operation>, "BConvert_save.htm",
     undo_snapshot_present},
    {},
    {"ROI Copy", "Copy ROI from Image OnScreen to Buffer", action_of<bconvert_roi_copy>,
     "BConvert_setref.htm", current_image_has_roi},
    {"ROI Paste", "Copy ROI from Buffer to Image OnScreen", action_of<bconvert_roi_paste>,
     "BConvert_setref.htm", roi_buffer_filled},
    {"ROI Align & Copy...", "Copy ROI from Buffer to Image OnScreen",
     action_of<bconvert_roi_align_copy>, "BConvert_setref.htm", current_image_has_roi},
    {},
    {"Markers Copy", "Copy Markers from Image OnScreen to Buffer", action_of<bconvert_markers_copy>,
     "BConvert_setref.htm", current_image_has_markers},
    {"Markers Paste", "Copy Markers from Buffer to Image OnScreen",
     action_of<bconvert_markers_paste>, "BConvert_setref.htm", markers_buffer_filled},
    {"Store Primary Markers", "Copy All Image Markers to Buffer",
     bconvert_store_primary_markers_action, "BConvert_revmark.htm", sources_with_markers},
    {},
    {"USE \"Wind-Off-Sens\" Markers",
     "Copy \"Wind-Off-Sens\" Markers to other images and correct positioning",
     bconvert_use_wind_off_sens_markers_action, "BConvert_revmark.htm", wind_off_sens_has_markers},
    {},
    {"Set/Confirm References (Single Paint)", "Confirm Reference Regions ROIs for Single Paint",
     bconvert_references_action, "BConvert_setref.htm", single_paint_images_present},
    {},
    {"Dark Frame Subtraction", "Dark Frame Subtraction", bconvert_dark_subtraction_action,
     "BConvert_dark.htm", dark_images_present},
    {"Flat Field Correction", "1", bconvert_flat_field_action, "BConvert_flat.htm",
     flat_images_present},
    {"Automatic Marking...", "1", bconvert_automatic_marking_action, "BConvert_automark.htm",
     source_images_present},
    {"Markers Precise Positioning...", "1", bconvert_revise_markers_action, "BConvert_revmark.htm",
     sources_with_markers},
    {"Numerate Markers...", "ReNumerate Markers according to Wind-OFF-Sense Markers Set",
     bconvert_numerate_markers_action, "BConvert_revmark.htm", sources_with_markers},
    {"Fill Up All Markers...", "1", bconvert_fill_up_markers_action, "BConvert_fillupmark.htm",
     sources_with_markers},
    {"Filtering...", "1", bconvert_filter_sources_action, "BConvert_filter.htm",
     source_images_present},
    {"Background Work...", "1", bconvert_background_work_action, "BConvert_bg.htm",
     source_images_present},
    {"Distortion Correction", "1", bconvert_distortion_correction_action, "BConvert_distortion.htm",
     sources_with_markers},
    {"Resect Images...", "1", bconvert_resect_images_action, "BConvert_resect.htm",
     source_images_present},
    {"Alignment of Images...", "1", bconvert_align_images_action, "BConvert_alignment.htm",
     source_images_present},
    {"Field Calculation...", "1", bconvert_field_calculation_action, "BConvert_convert.htm",
     source_images_present},
    {"ForeGround Thinning...", "1", bconvert_foreground_thinning_action, "BConvert_finalfilt.htm",
     output_cards_present},
    {"Filter Output Fields...", "1", bconvert_filter_outputs_action, "BConvert_finalfilt.htm",
     output_cards_present},
    {"Correct Output Fields in situ...", "1", bconvert_correct_in_situ_action,
     "BConvert_finalfilt.htm", has_list_markers},
    {"Resect Output Fields...", "1", bconvert_resect_outputs_action, "BConvert_resect.htm",
     output_cards_resectable},
    {"Save Results", "1", bconvert_save_results_action, "BConvert_save.htm", source_images_present},
    {"Close Project", "1", bconvert_close_project, "BConvert_close.htm", source_images_present},
    {},
    {"Automatic Convert...", "1", bconvert_automatic_convert_action, "BConvert_auto.htm",
     source_images_present},
    {"Automatic Convert List...", "Automatic Convertation of List of KEL Files",
     bconvert_convert_list, "BConvert_list.htm", no_project_open},
};

// Ties one table to the values its rows share. The name goes to every row of the table, separators
// included, while the help file is a fallback for rows that name none.
struct group {
    const char* name;
    // A group may leave this null as long as all its named rows fill help_file, as those of Tools
    // do with QORTools.chm or BackGround.chm. A new row in Tools without one would leave
    // build_menu_record with a null pointer to assign as the help file.
    const char* help_file; // null: each entry names its own
    // A view of the table, not a copy. The tables are constants with static storage, so they
    // outlive it, and the length is taken from the array, so a new row needs no count to be
    // updated.
    std::span<const entry> entries;
};

// The order here is part of the numbering as well: the tables are laid end to end, with 15, 31,
// 28, 14, 28 and 37 rows, which gives positions 0 to 152. Swapping two groups, or adding a row to
// one, moves the positions of what follows. One more row in Edit, for example, would make
// Transform start at 47 instead of 46, and the position comments above the later tables would have
// to change with it.
const group groups[] = {
    {"MC", "filters.chm", mc_entries},
    {"Edit", "edit2d.chm", edit_entries},
    {"Transform", "transform.chm", transform_entries},
    {"Markers", "mark.chm", markers_entries},
    {"Tools", nullptr, tools_entries},
    {"Z Eveveva", "BConvert.chm", z_eveveva_entries},
};

} // namespace

// Flattens the grouped tables into the single list in the block, one record per row, and resolves
// the help file of each named row on the way. The caller supplies the block and gets its address
// back, so the result lives as long as that block does. The enabling conditions and actions are
// stored but not called, so neither an image nor an open project is needed while the record is
// built.
plg2dapi_plug_info* build_menu_record(plg2dapi_plug_info& block) {
    block.plugin_name = "2DARE Plugin Tarnis";
    // Emptying the list first makes a repeated call give the same result. Without it a second call
    // would append another 153 records after the first ones, starting at position 153.
    block.formats.clear();
    // One record serves all named rows and is filled again for each, so a field added to the
    // tables must also be assigned in the loop below, or it would keep the value of an earlier
    // row.
    plg2dapiFormatInfo record;
    // No position is stored anywhere: it is the number of records pushed so far. The first row of
    // Edit gets 15 because the 15 rows of MC went before it, and Auto Mark gets 75, being the
    // second row of a table that starts at 74.
    for (const group& g : groups) {
        for (const entry& e : g.entries) {
            // The name alone decides. A row with an action but no name would still become a
            // separator.
            if (!e.name) {
                // A separator takes a place in the list like any other row, so it counts in the
                // numbering: the one that opens MC is position 0 and the entry after it is
                // position 1. It is given the group's name so that it falls in the right menu.
                block.formats.push_back(separator_2d(g.name));
                // Skipping the rest is required and not just shorter, since a separator has a null
                // page, which must not be appended to the help topic below.
                continue;
            }
            // Every field anew, so nothing carries over from the entry before.
            record.group = g.name;
            record.name = e.name;
            record.description = e.description;
            record.action = e.action;
            // The condition is handed over as a function for later use. What it answers now has no
            // influence on the list, so an entry that is disabled at the moment keeps its
            // position.
            record.enabled = e.enabled;
            // The same function for all named rows, which is why the tables have no column for it.
            record.draw = simulate;
            // The row's own file goes first, then the group's. Wiener Filter and 3D Filter take
            // filters.chm this way, and Gauss Filter Fast, the next row in Edit, is back at
            // edit2d.chm. The choice is made afresh for each row, so an exception does not spread
            // to its neighbours.
            record.help_file = e.help_file ? e.help_file : g.help_file;
            // Must follow the assignment of help_file, which it reads back after the fallback has
            // been settled. The entry "  X -> M" gives filters.chm::/html/filters_mc1.htm, the
            // form in which a page inside a compiled HTML help file is addressed.
            record.help_topic = record.help_file + "::/html/" + e.page;
            // Pushed once all fields are set, in table order. Sorting or filtering the list here
            // would break the link between a row's place in the tables and its command identifier.
            block.formats.push_back(record);
        }
    }
    block.reserved = 0;
    return &block;
}
