#pragma once

// What the project menus and the conversion pipeline run on the one project of
// the process: menu tests, new, open, view, edit, save and close, and the
// project folder kept in the settings (section "kel", value "dir").
#include "api/field_data.h"
#include "api/images_list.h"
#include "kel/export.h"
#include "kel/project_record.h"

#include <functional>
#include <string>

// Menu tests; "opened" means a project file is named. While the property sheet
// shows the project (active), every test but kel_project_is_opened is false.
KEL_API bool kel_project_is_available();
KEL_API bool kel_project_is_not_active();
KEL_API bool kel_project_is_opened();
KEL_API bool kel_project_is_available_and_opened();
KEL_API bool kel_project_has_image(const qor::imagesList& list);
KEL_API bool kel_project_has_mesh(qor::field_data<double>& data);
KEL_API bool kel_project_has_field(qor::field_data<double>& data);
KEL_API bool kel_project_has_image_and_mesh(const qor::imagesList& list,
                                            qor::field_data<double>& data);
// Also needs the field data's image link.
KEL_API bool kel_project_has_active_image_and_mesh(const qor::imagesList& list,
                                                   qor::field_data<double>& data);

// The property sheet over the project, filled in by the sheet's own code: it
// answers whether the sheet shows the project after the call. Without it
// nothing is shown and the answer is false.
using kel_sheet_function =
    std::function<bool(qor::kelData& project, int page, bool single_page, bool view_only)>;
KEL_API void set_kel_property_sheet(kel_sheet_function sheet);

// Page -1 is the default page.
KEL_API bool kel_property_sheet(int page, bool single_page, bool view_only);
KEL_API bool api_edit_kel_project(int page, bool single_page, bool view_only);
KEL_API void api_view_kel_project();
// "untitled.kel" in the project folder, version "2.51", shown on the page.
// True when the sheet shows it (the folder is then stored).
KEL_API bool api_new_kel_project(int page);
// Page -1: true when a project was read. Another page: true when the sheet
// shows the project read; otherwise the project is cleared.
KEL_API bool api_open_kel_project(int page);
// The open command's two halves. The Open dialog over project files in the
// project folder: true with the chosen path.
KEL_API bool api_choose_kel_project(std::string& path);
// Reads the project file at path. With a project open, ask lets the user keep
// it (false); without ask it is closed unasked.
KEL_API bool api_read_kel_project(const std::string& path, bool ask);
// True once written; the writers' errors pass to the caller.
KEL_API bool api_save_kel_project(int unused);

// The project with its images into the list and its grid into the field data;
// the project is then taken (not available).
KEL_API void api_open_kel_data(qor::imagesList& list, qor::field_data<double>& data);
// Images, grid and project file; errors pass to the caller.
KEL_API void api_save_kel_data(qor::imagesList& list, qor::field_data<double>& data);
KEL_API void api_close_kel_data(qor::imagesList& list, qor::field_data<double>& data);

// dir from the settings, then entered.
KEL_API void set_kel_dir();
// dir := the project file's folder, stored in the settings and entered.
KEL_API void write_kel_dir();
