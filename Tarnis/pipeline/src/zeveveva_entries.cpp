// The Z Eveveva menu's step actions, all on one frame, and "Close Project".
#include "tarnis/pipeline/zeveveva_entries.h"

#include "tarnis/pipeline/automatic_convert.h"
#include "tarnis/pipeline/distortion_correction.h"
#include "tarnis/pipeline/in_situ_correction.h"
#include "tarnis/pipeline/marker_steps.h"
#include "tarnis/pipeline/save_results.h"
#include "tarnis/pipeline/source_alignment.h"
#include "tarnis/pipeline/source_corrections.h"

#include "kel/kel_globals.h"
#include "ui/cursor.h"

namespace tarnis {

// Runs the step under the wait cursor and then decides on the selection. With current the last
// image is selected even if the step returned false, with current_on_success only after true, and
// with left this frame does not touch the selection. If the step throws, the selection is not
// reached and the exception passes on.
void run_menu_step(qor::imagesList &list, newest_image after, const std::function<bool()> &step) {
    ui::wait_cursor wait;
    const bool done = step();
    if (after == newest_image::current || (after == newest_image::current_on_success && done))
        list.select_last();
}

} // namespace tarnis

namespace {

using tarnis::newest_image;

// An interactive step's action.
template <bool (*Step)(qor::imagesList &, bool), newest_image After>
void interactive_step(qor::imagesList &list) {
    // Step and After are template arguments, so each action below is a plain function that takes
    // only the list. The lambda may hold the list by reference because run_menu_step calls it
    // before returning.
    tarnis::run_menu_step(list, After, [&list] { return Step(list, true); });
}

} // namespace

// With newest_image::current a step that returns false, such as a cancelled one, still ends with
// the last image selected.
void bconvert_dark_subtraction_action(qor::imagesList &list) {
    interactive_step<bconvert_dark_subtraction, newest_image::current>(list);
}
void bconvert_flat_field_action(qor::imagesList &list) {
    interactive_step<bconvert_flat_field_correction, newest_image::current>(list);
}
void bconvert_automatic_marking_action(qor::imagesList &list) {
    interactive_step<bconvert_automatic_marking, newest_image::current>(list);
}
// The next three steps make the last image current themselves.
void bconvert_revise_markers_action(qor::imagesList &list) {
    interactive_step<bconvert_revise_markers, newest_image::left>(list);
}
void bconvert_numerate_markers_action(qor::imagesList &list) {
    interactive_step<bconvert_numerate_markers, newest_image::left>(list);
}
void bconvert_use_wind_off_sens_markers_action(qor::imagesList &list) {
    // Written out because the step's own result plays no part here. The frame needs a bool, and
    // with newest_image::left its value changes nothing.
    tarnis::run_menu_step(list, newest_image::left, [&list] {
        bconvert_use_wind_off_sens_markers(list, true);
        return true;
    });
}
void bconvert_fill_up_markers_action(qor::imagesList &list) {
    interactive_step<bconvert_fill_up_markers, newest_image::current>(list);
}
void bconvert_filter_sources_action(qor::imagesList &list) {
    interactive_step<bconvert_filter_sources, newest_image::current>(list);
}
void bconvert_background_work_action(qor::imagesList &list) {
    interactive_step<bconvert_background_work, newest_image::current>(list);
}
void bconvert_distortion_correction_action(qor::imagesList &list) {
    interactive_step<bconvert_distortion_correction, newest_image::current>(list);
}
// The one action here that looks at the step's result: an alignment that returns false leaves the
// selection as it is.
void bconvert_align_images_action(qor::imagesList &list) {
    interactive_step<bconvert_align_images, newest_image::current_on_success>(list);
}
void bconvert_filter_outputs_action(qor::imagesList &list) {
    interactive_step<bconvert_filter_outputs, newest_image::current>(list);
}
void bconvert_correct_in_situ_action(qor::imagesList &list) {
    interactive_step<bconvert_correct_in_situ, newest_image::current>(list);
}
void bconvert_foreground_thinning_action(qor::imagesList &list) {
    interactive_step<bconvert_foreground_thinning, newest_image::current>(list);
}

void bconvert_save_results_action(qor::imagesList &list) {
    // The save takes no interactive flag and so does not fit interactive_step. The constant true
    // only satisfies the frame, and the selected image stays.
    tarnis::run_menu_step(list, newest_image::left, [&list] {
        bconvert_save_results(list);
        return true;
    });
}
void bconvert_store_primary_markers_action(qor::imagesList &list) {
    // Same shape as the save above: the list is the only argument, and the frame leaves the
    // selection alone.
    tarnis::run_menu_step(list, newest_image::left, [&list] {
        bconvert_store_primary_markers(list);
        return true;
    });
}

// The run's result is not needed here.
void bconvert_automatic_convert_action(qor::imagesList &list) {
    interactive_step<bconvert_automatic_convert, newest_image::left>(list);
}

// Does not go through run_menu_step, so it shows no wait cursor and selects nothing. The project
// data and the images are cleared together, and only when the list holds images. The last call is
// made in both cases.
void bconvert_close_project(qor::imagesList &list) {
    if (list.count() > 0) {
        clear_kel();
        list.clear();
    }
    make_available_kel_project(true);
}
