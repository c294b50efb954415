/*
 * Turns a camera's fitted coefficients and error figures into an ini-style text file, and loads
 * such files back into the project's calculation slots. Writer and reader share the key tables, so
 * a coefficient keeps its index on the way out and in. Only the version, the coefficients and the
 * distortion flag are read back; the error section is not. Loading marks each visited slot as
 * usable or not, and a slot's model and flag change only once every value of its file has passed
 * its check.
 */
#include "ruzure/calibration_data.h"

#include "number_format.h"

#include "api/log.h"
#include "api/qor_ini_file.h"
#include "api/replacement_file.h"
#include "daxo/messages.h"
#include "ruzure/ruzure_api.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace ruzure {

namespace {

using detail::append_number;

void append_line(std::string &out, const char *key, double value) {
    out += key;
    out += '=';
    append_number(out, value, std::chars_format::scientific);
    out += '\n';
}

// A null point leaves out the "in point=" part, as for the averages, which belong to no single
// marker.
void append_error(std::string &out, const char *key, double value, const int *point) {
    out += key;
    out += "= ";
    append_number(out, value, std::chars_format::fixed);
    if (point)
        out += std::string(" in point= ") + std::to_string(*point);
    out += '\n';
}

const char *const x_keys[8] = {"a0x", "a1x", "a2x", "a3x", "a4x", "a5x", "a6x", "a7x"};
const char *const y_keys[8] = {"a0y", "a1y", "a2y", "a3y", "a4y", "a5y", "a6y", "a7y"};

// An absent key reads as the default 2e30; text that is no finite number is as
// wrong as an absent key.
bool coefficient_wrong(float value) {
    // The limit lies between real coefficients and the 2e30 default, which a float still holds.
    // Infinity and NaN need the first test, since a comparison with NaN is false.
    return !std::isfinite(value) || value > 1e30f;
}

// The flag becomes an int: only values an int holds are taken.
bool flag_wrong(double value) {
    // The default of 2000000 for an absent key lies above the limit and so counts as wrong. The
    // range test has to come before the cast to int, which is undefined for a double out of range.
    return !std::isfinite(value) || value > 1000000.0 || value < double(INT_MIN);
}

// One camera's file into its slot; false, with the message given, at the
// first wrong value.
bool read_one_file(calculation_camera_slot &slot, const std::string &path) {
    ini_read_scope once; // the file is read once for all its keys
    // The version is stored at once and stays even if a later key turns out wrong.
    slot.calibration_version = ini_get_string(path, "head", "version", "");
    calibration_coefficients model{};
    for (int k = 0; k < 8; ++k)
        for (int row = 0; row < 2; ++row) {
            const char *key = row == 0 ? x_keys[k] : y_keys[k];
            const float value = read_double_key(path, "calibration", key, 2e30f);
            if (coefficient_wrong(value)) {
                qor::message(std::string("Wrong ") + key + " value", false);
                return false;
            }
            model[std::size_t((row == 0 ? model_x : model_y) + k)] = value;
        }
    for (int d = 0; d < 2; ++d) {
        const char *key = d == 0 ? "d0" : "d1";
        const float value = read_double_key(path, "calibration", key, 2e30f);
        if (coefficient_wrong(value)) {
            qor::message(std::string("Wrong ") + key + " value", false);
            return false;
        }
        model[std::size_t(model_d0 + d)] = value;
    }
    const double flag = ini_get_double(path, "calibration", "distort_yesno", 2000000.0);
    if (flag_wrong(flag)) {
        qor::message("Wrong Distort_YesNo value", false);
        return false;
    }
    // Model and flag are assigned only here, after the last check, so a wrong file leaves the
    // slot's earlier values whole.
    slot.calibration_model = model;
    slot.distort_yesno = int(flag);
    return true;
}

} // namespace

std::string calibration_data_text(const calibration_data &data) {
    std::string out = "[head]\nversion=3.0\n\n[calibration]\n";
    for (int k = 0; k < 8; ++k) {
        append_line(out, x_keys[k], data.ax[std::size_t(k)]);
        append_line(out, y_keys[k], data.ay[std::size_t(k)]);
    }
    append_line(out, "d0", data.d0);
    append_line(out, "d1", data.d1);
    out += std::string("distort_yesno=") + std::to_string(data.distort_yesno) + "\n";
    out += "\n[errors]\n";
    append_error(out, "x_max_err", data.x_max_err, &data.x_max_point);
    append_error(out, "y_max_err", data.y_max_err, &data.y_max_point);
    append_error(out, "x_ever_err", data.x_ever_err, nullptr);
    append_error(out, "y_ever_err", data.y_ever_err, nullptr);
    return out;
}

bool write_calibration_data_file(const std::string &path, const calibration_data &data) {
    if (replace_file_contents(path, calibration_data_text(data)))
        return true;
    // Logging may change errno, so it is saved first and put back for the caller.
    const int error = errno;
    get_log()
        .set_level(2)
        .write("Calibration data file not written: ")
        .write(path)
        .write(": ")
        .write(std::strerror(error));
    errno = error;
    return false;
}

// A missing file is reported and marks only its own slot, and the remaining cameras are still
// read. A wrong value ends the whole run at once, leaving later slots with the marks they had.
// True means that every slot in range was loaded.
bool read_calibration_data_files() {
    deformation_project_state &p = deformation_project;
    bool all = true;
    for (int i = 0; i < p.calculation_camera_count && i < camera_slots; ++i) {
        calculation_camera_slot &slot = p.calculation_cameras[std::size_t(i)];
        slot.calibration_data_ok = 1;
        const std::string path = project_file_path(slot.calibration_data_file);
        if (!file_present(path)) {
            report_not_found(path);
            slot.calibration_data_ok = 0;
            all = false;
            continue;
        }
        if (!read_one_file(slot, path)) {
            slot.calibration_data_ok = 0;
            return false;
        }
    }
    return all;
}

} // namespace ruzure
