#pragma once

// What the "KEL Processing" commands of the field viewer run: each forwards to
// the project library or the processing library with the viewer's field data
// and the plug-in's own images list. Questions, messages and dialogs come from
// those libraries; their errors pass to the viewer.
#include "api/field_data.h"
#include "api/images_list.h"

#include <vector>

class plg3dapiFormatInfo;

namespace kel3d {

// The plug-in's images list (recording on), from loading to unloading; the
// viewer has none of its own.
qor::imagesList &plugin_images();

// Actions.
void new_project(qor::field_data<double> &data); // the answer is dropped
void view_project(qor::field_data<double> &data);
void open_data(qor::field_data<double> &data);
void close_data(qor::field_data<double> &data);
void save_data(qor::field_data<double> &data);
// The field data's image stays the one chosen before the resection.
void resect_test_data(qor::field_data<double> &data);
void self_illumination_test_data(qor::field_data<double> &data);
void make_field_p(qor::field_data<double> &data);
void make_field_t(qor::field_data<double> &data);
// The report of the current function.
void field_features_command(qor::field_data<double> &data);

// Enable tests of the project library, in the records' form.
bool project_is_available(qor::field_data<double> &data);
bool no_project_run_active(qor::field_data<double> &data);
bool project_has_image(qor::field_data<double> &data);
bool project_has_image_and_mesh(qor::field_data<double> &data);
bool project_has_active_image_and_mesh(qor::field_data<double> &data);

// Entries that no record uses.
void self_illumination(qor::field_data<double> &data);
bool project_is_available_and_opened(qor::field_data<double> &data);
bool project_is_opened(qor::field_data<double> &data);

// The records in menu order.
std::vector<plg3dapiFormatInfo> menu_records();

} // namespace kel3d
