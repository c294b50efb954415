/*
 * Gives the menu records plain functions of the image list and supplies what the libraries need
 * besides it. The grid is fetched from plugin_grid() at each call, so opening, closing, saving,
 * resecting and the mesh test share the same object: what open_data reads into it is what the
 * resections and their enable test see later. Commands on a single image take it from the list's
 * current index and return quietly when there is none. The enable tests only ask and take the list
 * as const.
 */
#include "kel2d/project_commands.h"

#include "kel2d/image_features_report.h"
#include "kel2d/plugin_grid.h"

#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "kel/project_api.h"
#include "qor/processing_entries.h"
#include "ui/cursor.h"

namespace kel2d {

// The list is unused, but the parameter has to stay: a record holds its action as a function of
// the list.
void new_project(qor::imagesList &) {
    api_new_kel_project(-1);
}

void view_project(qor::imagesList &) {
    api_view_kel_project();
}

void open_data(qor::imagesList &list) {
    api_open_kel_data(list, plugin_grid());
}

void close_data(qor::imagesList &list) {
    api_close_kel_data(list, plugin_grid());
}

void save_data(qor::imagesList &list) {
    api_save_kel_data(list, plugin_grid());
}

void resect_current_image(qor::imagesList &list) {
    qor::field_data<double> &grid = plugin_grid();
    // This must come before the call, since ext_resect_image receives the grid and the camera but
    // not the list, and so learns of the image only through the grid.
    grid.resected_image = list.current();
    ext_resect_image(grid, get_refe_cam());
}

void resect_test_data(qor::imagesList &list) {
    ext_resect_test_data(list, plugin_grid());
}

void filter_current_image(qor::imagesList &list) {
    if (qor::image *im = list.current())
        ext_filter_image(*im);
}

void automark_current_image(qor::imagesList &list) {
    if (qor::image *im = list.current())
        ext_automark_image(*im);
}

void image_features(qor::imagesList &list) {
    const qor::image *im = list.current();
    if (!im)
        return;
    // Placed after the null test, so an empty list never changes the cursor. The object ends the
    // wait when it leaves the scope, also when the report throws for an image without data.
    ui::wait_cursor wait;
    image_features_report(*im);
}

bool project_is_available(const qor::imagesList &) {
    return kel_project_is_available();
}

bool no_project_run_active(const qor::imagesList &) {
    return kel_project_is_not_active();
}

// Needed as a wrapper because the library test wants the grid too, while a record's enable test is
// handed only the list.
bool project_has_image_and_mesh(const qor::imagesList &list) {
    return kel_project_has_image_and_mesh(list, plugin_grid());
}

bool project_is_available_and_opened(const qor::imagesList &) {
    return kel_project_is_available_and_opened();
}

bool project_is_opened(const qor::imagesList &) {
    return kel_project_is_opened();
}

bool make_p_images_ready(const qor::imagesList &list) {
    if (!kel_project_has_image(list))
        return false;
    // All four names must be present; the first one not found ends the search with false.
    for (const char *name : {"wind_off_refe", "wind_on_refe", "wind_off_sens", "wind_on_sens"})
        if (!list.find_image(name))
            return false;
    return true;
}

void make_p_images(qor::imagesList &list) {
    bool verbose = false;
    if (!ext_make_p(list, plugin_grid(), verbose))
        return;
    // The current image is looked up after ext_make_p, so it is the one current once the fields
    // are made. With the data name "Cp" its file name becomes "Undefined_file Cp".
    if (qor::image *im = list.current())
        im->info.name = "Undefined_file " + im->data().name;
}

void make_t_images(qor::imagesList &) {
    qor::message("ext_make_T(images,data)", false);
}

} // namespace kel2d
