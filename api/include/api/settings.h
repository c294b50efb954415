#pragma once

#include <string>

// Values kept between runs as text in the settings store, under a section (a
// dialog's short name) and a key (the member's name). Numbers are stored with a
// decimal comma. A value never stored, or stored as a text beginning with
// "no key", or not readable as the type, gives the caller's default.

int read_int_setting(const std::string& section, const std::string& key, int default_value);
float read_float_setting(const std::string& section, const std::string& key, float default_value);
double read_double_setting(const std::string& section, const std::string& key,
                           double default_value);
bool read_bool_setting(const std::string& section, const std::string& key, bool default_value);
// The stored text as it is, or the default.
std::string read_string_setting(const std::string& section, const std::string& key,
                                const std::string& default_value);

// Each writer answers true.
bool write_int_setting(const std::string& section, const std::string& key, int value);
bool write_float_setting(const std::string& section, const std::string& key, float value);
bool write_double_setting(const std::string& section, const std::string& key, double value);
bool write_bool_setting(const std::string& section, const std::string& key, bool value);
bool write_string_setting(const std::string& section, const std::string& key,
                          const std::string& text);
