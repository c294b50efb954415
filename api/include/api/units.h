#pragma once

// Conversions between units named by short texts, compared in lower case, whole.
// An unknown unit counts as 1 (kelvin offset 0) and is reported on stderr.
#include <string>

double convert_pressure(double value, const std::string& from, const std::string& to);
double convert_temperature(double value, const std::string& from, const std::string& to);
// Angles: "radian" and "degree" (pi / 180).
double convert_angle(double value, const std::string& from, const std::string& to);
double convert_length(double value, const std::string& from, const std::string& to);
