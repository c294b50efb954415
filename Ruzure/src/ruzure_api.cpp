/*
 * Holds the one project state that the menu actions share, and answers questions about it. Opening
 * a project fills the slots and sets their flags; the ready functions combine those flags for one
 * camera, and the enabled functions count ready cameras to decide whether a command is offered.
 * Closing sets the counts to 0, which turns both calculation commands off again.
 */
#include "ruzure/ruzure_api.h"

#include "api/path_utils.h"
#include "daxo/messages.h"

namespace ruzure {

deformation_project_state deformation_project;

// Only the flags go; names, camera parameters and markers stay. Opening calls this after the names
// are read and before any check sets a flag.
void calibration_camera_slot::clear_flags() {
    name_ok = camera_ok = geometry_ok = image_markers_ok = 0;
    map_found = map_markers_found = calibration_data_found = 0;
}

void calculation_camera_slot::clear_flags() {
    name_ok = camera_ok = geometry_ok = image_markers_ok = 0;
    wind_off_map_found = wind_on_map_found = calibration_data_ok = 0;
}

// Resolves against project_path, so that must be set before any named file is looked up, as
// open_deformation_project_file does first.
std::string project_file_path(const std::string &name) {
    return full_file_path(name, deformation_project.project_path);
}

bool file_present(const std::string &path) {
    return !path.empty() && is_file(path);
}

void report_not_found(const std::string &name) {
    qor::message("File Error :  " + name + "   Not Found!", false);
}

// Refuses an empty name, either slash and two dots in a row: "cam.1" passes, "cam..1" and "a/b" do
// not.
bool camera_name_usable(const std::string &name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

namespace {

bool slot_in(int slot, int count) {
    return slot >= 0 && slot < count && slot < camera_slots;
}

// Capped at camera_slots as well as count, so a count that is too large cannot lead past the
// array.
template <class Ready> int ready_count(int count, Ready ready) {
    int n = 0;
    for (int slot = 0; slot < count && slot < camera_slots; ++slot)
        n += ready(slot) ? 1 : 0;
    return n;
}

// Every key but camera_name names a file.
template <class Slot, std::size_t N>
void clear_file_names(Slot &slot, const section_key<Slot> (&keys)[N]) {
    // Starts at 1 to leave camera_name, which must therefore stay first in both key tables.
    for (std::size_t k = 1; k < N; ++k)
        (slot.*keys[k].field).clear();
}

} // namespace

// Does not look at the camera count; ready_count keeps to the counted slots. map_markers_found and
// calibration_data_found are not required.
bool calibration_camera_ready(int slot) {
    if (!slot_in(slot, camera_slots))
        return false;
    const calibration_camera_slot &c = deformation_project.calibration_cameras[std::size_t(slot)];
    return c.name_ok == 1 && c.camera_ok == 1 && c.geometry_ok == 1 && c.image_markers_ok == 1 &&
           c.map_found == 1;
}

// Unlike calibration, this needs both the wind-off and the wind-on map, and calibration data that
// was read.
bool calculation_camera_ready(int slot) {
    if (!slot_in(slot, camera_slots))
        return false;
    const calculation_camera_slot &c = deformation_project.calculation_cameras[std::size_t(slot)];
    return c.name_ok == 1 && c.camera_ok == 1 && c.geometry_ok == 1 && c.image_markers_ok == 1 &&
           c.wind_off_map_found == 1 && c.wind_on_map_found == 1 && c.calibration_data_ok == 1;
}

bool open_project_enabled(const qor::imagesList &) {
    return true;
}

bool calibration_enabled(const qor::imagesList &) {
    return ready_count(deformation_project.calibration_camera_count, calibration_camera_ready) >= 1;
}

bool calculation_enabled(const qor::imagesList &) {
    // Two ready cameras are needed, in any slots: with three counted and the first unready, the
    // other two suffice.
    return ready_count(deformation_project.calculation_camera_count, calculation_camera_ready) >= 2;
}

// Camera names, flags, markers and project_path are kept. With the counts at 0 no slot is
// examined, so old flags cannot enable a command.
void reset_deformation_project() {
    deformation_project_state &p = deformation_project;
    for (std::string *text :
         {&p.test_id, &p.model_id, &p.mach, &p.alpha, &p.beta, &p.default_length_unit})
        text->clear();
    p.calibration_camera_count = 0;
    p.calculation_camera_count = 0;
    for (int slot = 0; slot < camera_sections; ++slot) {
        clear_file_names(p.calibration_cameras[std::size_t(slot)], calibration_keys);
        clear_file_names(p.calculation_cameras[std::size_t(slot)], calculation_keys);
    }
    p.deformation_data_file.clear();
}

// Empties the whole image list, whatever the images came from; open_deformation_project asks the
// user before calling this.
void close_deformation_project(qor::imagesList &list) {
    reset_deformation_project();
    list.clear();
}

} // namespace ruzure
