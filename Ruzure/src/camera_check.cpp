#include "ruzure/camera_check.h"

#include "api/ini_values.h"
#include "api/qor_ini_file.h"
#include "daxo/messages.h"
#include "ruzure/ruzure_api.h"

#include <climits>
#include <cmath>

namespace ruzure {

namespace {

enum class kind { length, size, centre };

struct camera_key {
    const char *key;
    kind what;
};

const camera_key camera_keys[] = {
    {"focus", kind::length}, {"dx", kind::length}, {"dy", kind::length},
    {"ncx", kind::size},     {"ncy", kind::size},  {"nfx", kind::size},
    {"nfy", kind::size},     {"cx", kind::centre}, {"cy", kind::centre},
};

// Absent keys read as their defaults (2e30, 2e10 for sizes), which are wrong
// too. Lengths must be positive and sizes whole-number ranges an int holds,
// at least 1: the calibration divides by them and converts them.
bool wrong(double value, kind what) {
    if (!std::isfinite(value))
        return true;
    switch (what) {
    case kind::length:
        return value > 1e30 || value <= 0.0;
    case kind::size:
        return value > 1e10 || value < 1.0 || value > double(INT_MAX);
    case kind::centre:
        return value > 1e30;
    }
    return true;
}

// The first wrong key of the file, reported; true when there is none.
bool camera_file_passes(const std::string &path) {
    ini_read_scope once; // the file is read once for all its keys
    for (const camera_key &k : camera_keys) {
        const double absent = k.what == kind::size ? 2e10 : 2e30;
        if (wrong(ini_get_double(path, "camera", k.key, absent), k.what)) {
            qor::message(std::string("Wrong ") + k.key + " value", false);
            return false;
        }
    }
    return true;
}

// Every slot is checked, whatever the slots before it gave.
template <class Slot> bool check_camera_files(std::array<Slot, camera_slots> &slots, int count) {
    bool all = true;
    for (int i = 0; i < count && i < camera_slots; ++i) {
        Slot &slot = slots[std::size_t(i)];
        slot.camera_ok = 1;
        const std::string path = project_file_path(slot.camera_file);
        if (!file_present(path)) {
            report_not_found(path);
            slot.camera_ok = 0;
            all = false;
        } else if (!camera_file_passes(path)) {
            slot.camera_ok = 0;
            all = false;
        }
    }
    return all;
}

} // namespace

bool check_calibration_camera_files() {
    return check_camera_files(deformation_project.calibration_cameras,
                              deformation_project.calibration_camera_count);
}

bool check_calculation_camera_files() {
    return check_camera_files(deformation_project.calculation_cameras,
                              deformation_project.calculation_camera_count);
}

} // namespace ruzure
