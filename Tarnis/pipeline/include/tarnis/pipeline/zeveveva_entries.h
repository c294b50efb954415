#pragma once

// The Z Eveveva menu's actions around the pipeline's steps: each runs its step
// under the wait cursor (interactive where the step has the choice) and, for
// most, makes the newest image current; and "Close Project".
#include "api/images_list.h"

#include <functional>

namespace tarnis {

// Which image a menu step's action makes current afterwards.
enum class newest_image { current, current_on_success, left };

// Runs the step under the wait cursor, ended on every way out; the step's error
// passes on. Then the last image of the list becomes current: always, only when
// the step returns true, or never, as `after` says.
void run_menu_step(qor::imagesList& list, newest_image after, const std::function<bool()>& step);

} // namespace tarnis

void bconvert_dark_subtraction_action(qor::imagesList& list);
void bconvert_flat_field_action(qor::imagesList& list);
void bconvert_automatic_marking_action(qor::imagesList& list);
void bconvert_revise_markers_action(qor::imagesList& list);
void bconvert_numerate_markers_action(qor::imagesList& list);
void bconvert_fill_up_markers_action(qor::imagesList& list);
void bconvert_filter_sources_action(qor::imagesList& list);
void bconvert_background_work_action(qor::imagesList& list);
void bconvert_distortion_correction_action(qor::imagesList& list);
void bconvert_align_images_action(qor::imagesList& list);
void bconvert_filter_outputs_action(qor::imagesList& list);
void bconvert_correct_in_situ_action(qor::imagesList& list);
void bconvert_foreground_thinning_action(qor::imagesList& list);
void bconvert_save_results_action(qor::imagesList& list);
void bconvert_store_primary_markers_action(qor::imagesList& list);
void bconvert_use_wind_off_sens_markers_action(qor::imagesList& list);
void bconvert_automatic_convert_action(qor::imagesList& list);
// With images: the project library's project is reset and the list emptied
// (images and history; the one-step snapshot stays, so "UnDo" brings them
// back). Always: the project is made available again.
void bconvert_close_project(qor::imagesList& list);
