/*
 * Binds the viewer's menu to the project and processing libraries. One table pairs each menu entry
 * with its action, its enable test and its help page, and menu_records() turns that table into the
 * records the viewer takes. The actions and tests are thin adapters: they give library functions
 * of differing parameters the single signature the table needs, adding the plug-in's images list
 * where a call works on images. That list is the state shared between them, so opening, saving,
 * resecting and the image tests all see the same images.
 */
#include "kel3d/commands.h"

#include "kel3d/dlg_make_p.h"
#include "kel3d/dlg_make_t.h"
#include "kel3d/dress.h"

#include "daxo/plg3dapi_plug_info.h"
#include "daxo/record_predicates.h"
#include "kel/project_api.h"
#include "qor/field_features.h"
#include "qor/processing_entries.h"

namespace kel3d {

namespace {

// Constructed when the module loads, destroyed (with its images) when it unloads.
qor::imagesList images(true);

using action_fn = void (*)(qor::field_data<double> &);
using enable_fn = bool (*)(qor::field_data<double> &);
using third_fn = bool (*)();

// One entry: no name makes a separator.
struct entry {
    // A null name is the separator mark, so a default-constructed entry is a separator and its
    // other members are not read.
    const char *name = nullptr;
    const char *description = nullptr;
    action_fn action = nullptr;
    enable_fn enabled = nullptr;
    third_fn third = nullptr;
    // File name of the help page inside the help file. A named entry needs one, because
    // menu_records() appends it to a std::string, which must not be given a null pointer.
    const char *page = nullptr;
};

constexpr const char *kel_menu = "KEL Processing";
constexpr const char *help_file = "kel3d.chm";

// The order here is the menu order, and each {} puts a separator at its place. Tests named
// kel_project_... and field_is_active are used directly because they already have the required
// signature.
const entry entries[] = {
    {},
    {"Manage Project...", "Manage KEL Project", new_project, project_is_available, no,
     "manage_kel_project.htm"},
    {"View Project...", "View KEL Project", view_project, kel_project_has_mesh, no,
     "view_kel_project.htm"},
    {},
    {"Open Project and Data...", "Open KEL Test Data", open_data, no_project_run_active, yes,
     "open_kel_data.htm"},
    {"Close Project and Data", "Close KEL Test Data", close_data, project_has_image, yes,
     "close_kel_data.htm"},
    {"Save Results", "Save Results", save_data, project_has_image, no, "save_kel_data.htm"},
    {},
    {"Dress Image$Init...", "Dress Image", dress_init_command, project_has_image_and_mesh,
     dress_view_not_loaded, "dress_init.htm"},
    {"Dress Image$Realize", "Dress Image", dress_realize_command, project_has_active_image_and_mesh,
     no, "dress_realize.htm"},
    {"Resect Test Data...", "Resection Test Data", resect_test_data, project_has_image_and_mesh, no,
     "resect_test_data.htm"},
    {"Self Illumination Test Data...", "Self Illumination Test Data", self_illumination_test_data,
     kel_project_has_field, no, "self_illumination_test_data.htm"},
    {"Make Field P...", "Make Field P", make_field_p, kel_project_has_field, no, "make_P.htm"},
    {"Make Field T...", "Make Field T", make_field_t, kel_project_has_field, no, "make_T.htm"},
    {},
    {"Field Features...", "Field Features", field_features_command, field_is_active, no,
     "field_features.htm"},
};

} // namespace

qor::imagesList &plugin_images() {
    return images;
}

void new_project(qor::field_data<double> &) {
    // The field data is not needed here; the parameter exists to match action_fn, as in the other
    // functions with an unnamed one.
    api_new_kel_project(-1);
}

void view_project(qor::field_data<double> &) {
    api_view_kel_project();
}

void open_data(qor::field_data<double> &data) {
    api_open_kel_data(images, data);
}

void close_data(qor::field_data<double> &data) {
    api_close_kel_data(images, data);
}

void save_data(qor::field_data<double> &data) {
    api_save_kel_data(images, data);
}

void resect_test_data(qor::field_data<double> &data) {
    // Remembered before the call and put back after it, so that whatever image the resection
    // leaves in the field data does not replace the one chosen for dressing.
    qor::image *const chosen = data.resected_image;
    ext_resect_test_data(images, data);
    data.resected_image = chosen;
}

void self_illumination_test_data(qor::field_data<double> &data) {
    ext_self_illumination_test_data(data);
}

void make_field_p(qor::field_data<double> &data) {
    // The dialog does the work itself: its OK handler computes the result field, so nothing is
    // left to do once do_modal() returns, and Cancel needs no handling here.
    dlgMakeP dialog(data);
    dialog.do_modal();
}

void make_field_t(qor::field_data<double> &data) {
    dlgMakeT dialog(data);
    dialog.do_modal();
}

void field_features_command(qor::field_data<double> &data) {
    // The Make Field dialogs set function_name to their result's name on OK, so after one of them
    // this reports the field just made.
    field_features(data.master, data.function_name);
}

bool project_is_available(qor::field_data<double> &) {
    return kel_project_is_available();
}

bool no_project_run_active(qor::field_data<double> &) {
    return kel_project_is_not_active();
}

bool project_has_image(qor::field_data<double> &) {
    // Asks about the plug-in's own list, as the viewer has none; the given field data plays no
    // part.
    return kel_project_has_image(images);
}

bool project_has_image_and_mesh(qor::field_data<double> &data) {
    return kel_project_has_image_and_mesh(images, data);
}

bool project_has_active_image_and_mesh(qor::field_data<double> &data) {
    return kel_project_has_active_image_and_mesh(images, data);
}

void self_illumination(qor::field_data<double> &data) {
    ext_self_illumination(data);
}

bool project_is_available_and_opened(qor::field_data<double> &) {
    return kel_project_is_available_and_opened();
}

bool project_is_opened(qor::field_data<double> &) {
    return kel_project_is_opened();
}

// Builds a fresh vector on each call. Help pages become paths inside the help file, so
// "make_P.htm" turns into "kel3d.chm::/html/make_P.htm".
std::vector<plg3dapiFormatInfo> menu_records() {
    std::vector<plg3dapiFormatInfo> out;
    for (const entry &e : entries) {
        if (!e.name)
            out.push_back(separator_3d(kel_menu));
        else
            out.push_back({kel_menu, e.name, e.description, e.action, e.enabled, e.third, help_file,
                           std::string(help_file) + "::/html/" + e.page});
    }
    return out;
}

} // namespace kel3d
