#pragma once

// What the "KEL Processing" commands run: each forwards to the project library
// or the processing library with the image program's list and the plug-in grid.
// Questions, messages and dialogs come from those libraries; their errors pass.
#include "api/images_list.h"

namespace kel2d {

// Actions.
void new_project(qor::imagesList &list); // the answer of the new project is dropped
void view_project(qor::imagesList &list);
void open_data(qor::imagesList &list);
void close_data(qor::imagesList &list);
void save_data(qor::imagesList &list);
// The grid's image becomes the current image (null without one), then the
// resection with the project's reference camera.
void resect_current_image(qor::imagesList &list);
void resect_test_data(qor::imagesList &list);
// The three below do nothing when the current index addresses no image.
void filter_current_image(qor::imagesList &list);
void automark_current_image(qor::imagesList &list);
// The report of the current image, under the wait cursor.
void image_features(qor::imagesList &list);

// Enable tests of the project library, in the records' form.
bool project_is_available(const qor::imagesList &list);
bool no_project_run_active(const qor::imagesList &list);
bool project_has_image_and_mesh(const qor::imagesList &list);

// Entries that no record uses.
bool project_is_available_and_opened(const qor::imagesList &list);
bool project_is_opened(const qor::imagesList &list);
// An opened project whose list holds the four images of Make Field P.
bool make_p_images_ready(const qor::imagesList &list);
// Make Field P on the list and the grid; once made, the current image's file
// is named "Undefined_file " and its name.
void make_p_images(qor::imagesList &list);
// Only says what it would run.
void make_t_images(qor::imagesList &list);

} // namespace kel2d
