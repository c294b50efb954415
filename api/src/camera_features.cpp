/*
 * Sets a camera description to its defaults, changes its length unit, and moves it between memory
 * and the "camera" section of an ini file. The path functions resolve the file name and hand over
 * to the ini functions, which go through the same keys in both directions. A value added to the
 * description therefore needs a line in the reader and in the writer, with the same key and type.
 */
#include "api/camera_features.h"
#include "api/ini_values.h"
#include "api/path_utils.h"
#include "api/qor_ini_file.h"
#include "api/units.h"

namespace qor {

void cameraFeatures::clear() {
    camera_ID.clear();
    camera_name.clear();
    default_length_unit.assign(1, 'm'); // (assigning "m" trips a false -Wrestrict in g++ 12)
    focus = 0.02;
    dx = 1.9e-5;
    dy = 1.9e-5;
    ncx = ncy = nfx = nfy = 512;
    // The middle of pixel indices 0 to 511: (512 - 1) / 2 = 255.5, so it goes with the size of 512
    // set above.
    cx = cy = 255.5;
    a2 = a4 = 0;
    flat_file.clear();
}

// Rescales the three lengths so that they describe the same camera in the new unit. The old unit
// must stay in place until all three are converted, so it is replaced last.
void cameraFeatures::set_length_unit(const std::string& unit) {
    focus = convert_length(focus, default_length_unit, unit);
    dx = convert_length(dx, default_length_unit, unit);
    dy = convert_length(dy, default_length_unit, unit);
    default_length_unit = unit;
}

} // namespace qor

// An empty path means no camera file: the camera keeps its present values.
void read_camera_file(const std::string& path, qor::cameraFeatures& camera) {
    if (!path.empty())
        read_camera_ini(full_file_path(path), camera);
}

bool write_camera_file(const std::string& path, const qor::cameraFeatures& camera) {
    // With no path there is nothing to write, which counts as success.
    return path.empty() || write_camera_ini(full_file_path(path), camera);
}

void read_camera_ini(const std::string& path, qor::cameraFeatures& c) {
    ini_read_scope once; // the file is read once for all its keys
    const char* s = "camera";
    c.camera_ID = ini_get_string(path, s, "camera_ID", c.camera_ID);
    c.camera_name = ini_get_string(path, s, "camera_name", c.camera_name);
    c.default_length_unit = ini_get_string(path, s, "default_length_unit", c.default_length_unit);
    c.focus = ini_get_double(path, s, "focus", c.focus);
    c.dx = ini_get_double(path, s, "dx", c.dx);
    c.dy = ini_get_double(path, s, "dy", c.dy);
    c.ncx = ini_get_int(path, s, "ncx", c.ncx);
    c.ncy = ini_get_int(path, s, "ncy", c.ncy);
    c.nfx = ini_get_int(path, s, "nfx", c.nfx);
    c.nfy = ini_get_int(path, s, "nfy", c.nfy);
    c.cx = ini_get_double(path, s, "cx", c.cx);
    c.cy = ini_get_double(path, s, "cy", c.cy);
    c.a2 = ini_get_double(path, s, "a2", c.a2);
    c.a4 = ini_get_double(path, s, "a4", c.a4);
    // A relative flat-field path belongs to the camera file's folder.
    std::string flat = ini_get_string(path, s, "flat_file", "");
    // An empty name stays empty and is not resolved to a path.
    c.flat_file = flat.empty() ? flat : full_file_path(flat, path);
}

bool write_camera_ini(const std::string& path, const qor::cameraFeatures& c) {
    const char* s = "camera";
    bool ok = ini_set_string(path, "head", "version", "2.51");
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, the first failure would skip all later keys.
    ok = ini_set_string(path, s, "camera_ID", c.camera_ID) && ok;
    ok = ini_set_string(path, s, "camera_name", c.camera_name) && ok;
    ok = ini_set_string(path, s, "default_length_unit", c.default_length_unit) && ok;
    ok = ini_set_double(path, s, "focus", c.focus) && ok;
    ok = ini_set_double(path, s, "dx", c.dx) && ok;
    ok = ini_set_double(path, s, "dy", c.dy) && ok;
    ok = ini_set_int(path, s, "ncx", c.ncx) && ok;
    ok = ini_set_int(path, s, "ncy", c.ncy) && ok;
    ok = ini_set_int(path, s, "nfx", c.nfx) && ok;
    ok = ini_set_int(path, s, "nfy", c.nfy) && ok;
    ok = ini_set_double(path, s, "cx", c.cx) && ok;
    ok = ini_set_double(path, s, "cy", c.cy) && ok;
    ok = ini_set_double(path, s, "a2", c.a2) && ok;
    ok = ini_set_double(path, s, "a4", c.a4) && ok;
    ok = ini_set_string(path, s, "flat_file", c.flat_file) && ok;
    return ok;
}
