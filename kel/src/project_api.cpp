/*
 * Controls the life of the single global project: making, choosing, reading, saving and closing
 * it, with predicates that tell callers what can be done. A project counts as open when its file
 * name is not empty. Replacing an open one clears the record before it is filled again, usually
 * after asking the user. The property sheet is a function set from outside. project_available is a
 * separate flag, lowered by api_open_kel_data and raised by api_close_kel_data.
 */
#include "kel/project_api.h"
#include "project_reset.h"

#include "api/file_dialogs.h"
#include "api/path_utils.h"
#include "api/settings.h"
#include "daxo/messages.h"
#include "daxo/record_predicates.h"
#include "kel/kel_globals.h"
#include "kel/project_field.h"
#include "kel/project_images.h"
#include "kel/project_xml.h"
#include "ui/cursor.h"

#include <new>

namespace {

// Made in static storage and never destroyed: the function may come from a
// module that is unloaded before this library, and needs no release.
kel_sheet_function& sheet() {
    alignas(kel_sheet_function) static unsigned char storage[sizeof(kel_sheet_function)];
    static kel_sheet_function* const f = new (storage) kel_sheet_function;
    return *f;
}

const char* const remove_question = "All previous data will be removed.\n\nWould you continue?";

// Tested first in the predicates below, so && skips the search for images or a mesh when no
// project is open or it is active.
bool open_and_free() {
    return !empty_kel() && !active_kel();
}

// With a project open the user decides; true when the work may go on.
bool replace_open_project() {
    if (empty_kel())
        return true;
    if (!qor::message(remove_question, true))
        return false;
    clear_kel();
    return true;
}

} // namespace

// Called separately from clear_kel, which replace_open_project skips when no project is open.
void kel_detail::forget_result_markers() {
    qor::kelStr& k = get_kel();
    for (std::string* name :
         {&k.Irefe_Isens_mark_file, &k.Pressure_mark_file, &k.P_Pstat_mark_file, &k.Cp_mark_file,
          &k.Corr_mark_file, &k.Irefe_IT_mark_file, &k.T_mark_file})
        name->clear();
}

bool kel_project_is_available() {
    return project_available && !active_kel();
}
bool kel_project_is_not_active() {
    return !active_kel();
}
bool kel_project_is_opened() {
    return !empty_kel();
}
bool kel_project_is_available_and_opened() {
    return project_available && open_and_free();
}

bool kel_project_has_image(const qor::imagesList& list) {
    return open_and_free() && image_is_present(list);
}

bool kel_project_has_mesh(qor::field_data<double>& data) {
    return open_and_free() && mesh_is_present(data);
}

bool kel_project_has_field(qor::field_data<double>& data) {
    return open_and_free() && field_is_present(data);
}

bool kel_project_has_image_and_mesh(const qor::imagesList& list, qor::field_data<double>& data) {
    return open_and_free() && image_is_present(list) && mesh_is_present(data);
}

bool kel_project_has_active_image_and_mesh(const qor::imagesList& list,
                                           qor::field_data<double>& data) {
    return kel_project_has_image_and_mesh(list, data) && data.resected_image != nullptr;
}

void set_kel_property_sheet(kel_sheet_function f) {
    sheet() = std::move(f);
}

bool kel_property_sheet(int page, bool single_page, bool view_only) {
    // With no function set the result is false, which api_open_kel_project takes as a failure and
    // answers by clearing the project.
    return sheet() ? sheet()(get_kel_data(), page, single_page, view_only) : false;
}

bool api_edit_kel_project(int page, bool single_page, bool view_only) {
    return kel_property_sheet(page, single_page, view_only);
}

void api_view_kel_project() {
    kel_property_sheet(-1, false, true);
}

bool api_new_kel_project(int page) {
    if (!replace_open_project())
        return false;
    kel_detail::forget_result_markers();
    // Must precede the file name, which is built from k.dir; write_kel_dir later derives the
    // directory back from k.file.
    set_kel_dir();
    qor::kelStr& k = get_kel();
    k.file = k.dir + "untitled.kel";
    k.version = "2.51";
    // The sheet is modeless: showing the project is taking it.
    if (!kel_property_sheet(page, false, false))
        return false;
    write_kel_dir();
    return true;
}

bool api_choose_kel_project(std::string& path) {
    set_kel_dir();
    path = get_kel().dir + "*.kel";
    return choose_file_of_types(true, {"QOR 2.52 KEL file", "QOR 3.1  XML file"},
                                {"kel", "xml"}, path, "QOR Project", nullptr);
}

bool api_read_kel_project(const std::string& path, bool ask) {
    if (ask && !replace_open_project())
        return false;
    // After a question the project is already cleared and this test finds it empty; with ask false
    // an open project is cleared here without one.
    if (!empty_kel())
        clear_kel();
    kel_detail::forget_result_markers();
    read_kel_data(path, false);
    return true;
}

bool api_open_kel_project(int page) {
    std::string path;
    if (!api_choose_kel_project(path) || !api_read_kel_project(path, true))
        return false;
    // Page -1 means no sheet: the project stays loaded and the directory setting is not written.
    if (page == -1)
        return true;
    if (!kel_property_sheet(page, false, false)) {
        clear_kel();
        return false;
    }
    write_kel_dir();
    return true;
}

bool api_save_kel_project(int) {
    write_kel_data(get_kel().file);
    write_kel_dir();
    return true;
}

void api_open_kel_data(qor::imagesList& list, qor::field_data<double>& data) {
    if (!api_open_kel_project(-1))
        return;
    {
        ui::wait_cursor wait;
        // Reached only once a project was read, so a cancelled open leaves the caller's images and
        // field as they were.
        list.clear();
        data.reset();
        read_kel_images(list, false);
        read_kel_field(data, false);
    }
    project_available = false;
}

void api_save_kel_data(qor::imagesList& list, qor::field_data<double>& data) {
    ui::wait_cursor wait;
    write_kel_images(list, true);
    // May set field_3d_file in the record, so the record is written after it.
    write_kel_field(data, true);
    write_kel_data(get_kel().file);
    write_kel_dir();
}

void api_close_kel_data(qor::imagesList& list, qor::field_data<double>& data) {
    // With no images loaded there is no question and nothing is cleared; a refusal returns before
    // the project is made available again.
    if (list.count() > 0) {
        if (!qor::message("All data will be removed.\n\nWould you continue?", true))
            return;
        clear_kel();
        list.clear();
        data.reset();
    }
    project_available = true;
}

void set_kel_dir() {
    qor::kelStr& k = get_kel();
    // The directory already in the record serves as the default for the setting.
    k.dir = read_string_setting("kel", "dir", k.dir);
    k.dir = change_dir(k.dir);
}

void write_kel_dir() {
    qor::kelStr& k = get_kel();
    // Taken from the project file, so k.file must be set by now; set_kel_dir reads the stored
    // setting back.
    k.dir = file_dir(k.file);
    write_string_setting("kel", "dir", k.dir);
    change_dir(k.dir);
}
