#pragma once

// The calibration data file of a calibrated camera ("<camera>.dat", INI form):
// the rational camera model with its radial distortion, the distortion flag
// and, for the user only, the errors of the fit.
#include "api/ini_values.h"

#include <array>
#include <string>

namespace ruzure {

// What a calibration writes, in double precision.
struct calibration_data {
    std::array<double, 8> ax{}; // a0x ... a7x
    std::array<double, 8> ay{}; // a0y ... a7y
    double d0 = 0;
    double d1 = 0;
    int distort_yesno = 0;
    double x_max_err = 0;
    int x_max_point = 0;
    double y_max_err = 0;
    int y_max_point = 0;
    double x_ever_err = 0;
    double y_ever_err = 0;
};

// The file's text: [head] version 3.0, [calibration] with the coefficients in
// exponent form and distort_yesno, [errors] in fixed form.
std::string calibration_data_text(const calibration_data &data);
// Replaces the file with the text; false (the previous file as it was, errno
// saying why) when it cannot be written.
bool write_calibration_data_file(const std::string &path, const calibration_data &data);

// The key as a float of six significant digits, "," taken as ".".
inline float read_double_key(const std::string &path, const std::string &section,
                             const std::string &key, float default_value) {
    return read_float_key(path, section, key, default_value);
}

// Reads the file of every calculation camera into its slot (model, distortion
// flag, version and calibration_data_ok). A missing file is reported and the
// next camera read; the first file with a wrong value is reported and ends the
// reading, leaving the later cameras without data. True when every file was
// found and read whole.
bool read_calibration_data_files();

} // namespace ruzure
