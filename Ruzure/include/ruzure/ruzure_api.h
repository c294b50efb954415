#pragma once

// The deformation project the plug-in works on: one process-wide state that
// Open Project fills from a ".imd" file, the readiness of its cameras, the
// enable tests of the menu items, and Close Project.
#include "api/camera_features.h"
#include "api/images_list.h"
#include "api/markers.h"

#include <array>
#include <string>

namespace ruzure {

// Each camera table has ten slots; a project file fills at most nine.
constexpr int camera_slots = 10;
constexpr int camera_sections = 9;

// a0x ... a7x, a0y ... a7y, d0, d1 of a calibrated camera.
using calibration_coefficients = std::array<float, 18>;
constexpr int model_x = 0; // a0x is entry 0, a7x entry 7
constexpr int model_y = 8; // a0y is entry 8, a7y entry 15
constexpr int model_d0 = 16;
constexpr int model_d1 = 17;

// What a calibration and a calculation camera slot both hold.
struct camera_slot {
    std::string camera_name;
    std::string camera_file;
    std::string mesh_mark_file;
    std::string image_mark_file;
    qor::cameraFeatures camera;
    qor::markersArray geometry_markers; // 3-D, of the model
    qor::markersArray image_markers;    // 2-D, of the camera image
    int name_ok = 0;
    int camera_ok = 0;
    int geometry_ok = 0;
    int image_markers_ok = 0;
};

struct calibration_camera_slot : camera_slot {
    std::string calibration_map;
    std::string calibration_mark_file;
    std::string calibration_data_file;
    int map_found = 0;
    int map_markers_found = 0;
    int calibration_data_found = 0;

    void clear_flags();
};

struct calculation_camera_slot : camera_slot {
    std::string wind_off_map;
    std::string wind_off_mark_file;
    std::string wind_on_map;
    std::string wind_on_mark_file;
    std::string calibration_data_file;
    int wind_off_map_found = 0;
    int wind_on_map_found = 0;
    int calibration_data_ok = 0;
    calibration_coefficients calibration_model{};
    int distort_yesno = 0; // nonzero: the images were corrected for distortion before the fit
    std::string calibration_version;

    void clear_flags();
};

// The keys of a camera section and the fields they fill, in reading order:
// camera_name, then the file names that make a section complete.
template <class Slot> struct section_key {
    const char *key;
    std::string Slot::*field;
};
inline constexpr section_key<calibration_camera_slot> calibration_keys[] = {
    {"camera_name", &calibration_camera_slot::camera_name},
    {"camera_file", &calibration_camera_slot::camera_file},
    {"mesh_mark_file", &calibration_camera_slot::mesh_mark_file},
    {"image_mark_file", &calibration_camera_slot::image_mark_file},
    {"calibration_map", &calibration_camera_slot::calibration_map},
    {"calibration_mark_file", &calibration_camera_slot::calibration_mark_file},
    {"calibration_data_file", &calibration_camera_slot::calibration_data_file},
};
inline constexpr section_key<calculation_camera_slot> calculation_keys[] = {
    {"camera_name", &calculation_camera_slot::camera_name},
    {"camera_file", &calculation_camera_slot::camera_file},
    {"mesh_mark_file", &calculation_camera_slot::mesh_mark_file},
    {"image_mark_file", &calculation_camera_slot::image_mark_file},
    {"wind_off_map", &calculation_camera_slot::wind_off_map},
    {"wind_off_mark_file", &calculation_camera_slot::wind_off_mark_file},
    {"wind_on_map", &calculation_camera_slot::wind_on_map},
    {"wind_on_mark_file", &calculation_camera_slot::wind_on_mark_file},
    {"calibration_data_file", &calculation_camera_slot::calibration_data_file},
};

struct deformation_project_state {
    std::string project_path; // absolute; its folder holds the project's files
    std::string test_id;
    std::string model_id;
    std::string mach;
    std::string alpha;
    std::string beta;
    std::string default_length_unit;
    std::string deformation_data_file;
    int calibration_camera_count = 0;
    int calculation_camera_count = 0;
    std::array<calibration_camera_slot, camera_slots> calibration_cameras;
    std::array<calculation_camera_slot, camera_slots> calculation_cameras;
};

// The plug-in's one project, empty at load. Used from the UI thread only.
extern deformation_project_state deformation_project;

// A name of the project file as a path: relative names are taken in the
// project file's folder, absolute ones stay; empty stays empty.
std::string project_file_path(const std::string &name);

// A file there to be read: a folder or a device (a project may name
// "/dev/zero") counts as absent.
bool file_present(const std::string &path);

// "File Error :  " + name + "   Not Found!" through the message of the core.
void report_not_found(const std::string &name);

// A camera name becomes the name of files and images: none with a folder
// separator or "..".
bool camera_name_usable(const std::string &name);

bool calibration_camera_ready(int slot);
bool calculation_camera_ready(int slot);

bool open_project_enabled(const qor::imagesList &list);
// At least one ready calibration camera.
bool calibration_enabled(const qor::imagesList &list);
// At least two ready calculation cameras.
bool calculation_enabled(const qor::imagesList &list);

// Empties the texts, the file names and both counts; names, camera records,
// markers, flags and models stay, out of reach of the counts.
void reset_deformation_project();
// Reset, then the images list emptied with its undo history.
void close_deformation_project(qor::imagesList &list);

} // namespace ruzure
