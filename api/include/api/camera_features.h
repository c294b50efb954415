#pragma once

// The camera model of a measurement and its camera file (INI, ".cam").
#include <string>

namespace qor {

struct cameraFeatures {
    std::string camera_ID;
    std::string camera_name;
    std::string default_length_unit; // unit of focus, dx and dy
    double focus;
    double dx;
    double dy;
    int ncx;
    int ncy;
    int nfx;
    int nfy;
    double cx;
    double cy;
    double a2;
    double a4;
    std::string flat_file;

    cameraFeatures() { clear(); }
    void clear();
    // Converts focus, dx and dy into the new unit, then takes it as the record's unit.
    void set_length_unit(const std::string& unit);
};

struct connect_options {
    int connect_method = 1;
    int connect_box_size = 24;
    int fix_first = 0;
    int alignment_order = 3;
};

struct resect_options {
    int resect_method = 0;
    int resect_markers = 0;
    bool mfc_optimize = false;
    cameraFeatures camera;
    connect_options connect;
};

} // namespace qor

// Nothing happens for an empty path; a relative path is taken in the current folder.
void read_camera_file(const std::string& path, qor::cameraFeatures& camera);
bool write_camera_file(const std::string& path, const qor::cameraFeatures& camera);
// A key that is absent or empty leaves its field as it is, but for flat_file,
// which is read relative to the camera file's folder and is empty when absent.
void read_camera_ini(const std::string& path, qor::cameraFeatures& camera);
// False when any key could not be written (each failure is in the log).
bool write_camera_ini(const std::string& path, const qor::cameraFeatures& camera);
