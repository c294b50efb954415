#pragma once

// Numbers and flags in INI files, in the suite's text form for settings: ','
// as the decimal sign on writing, either sign on reading; "no key" coming back
// means nothing is stored and the caller's default stays.
#include <string>

std::string double_to_setting_text(double value);
std::string int_to_setting_text(int value);
std::string bool_to_setting_text(bool value);
double setting_text_to_double(const std::string& text, double default_value);
int setting_text_to_int(const std::string& text, int default_value);
float float_from_setting_text(const std::string& text, float default_value);

double ini_get_double(const std::string& path, const std::string& section, const std::string& key,
                      double default_value);
int ini_get_int(const std::string& path, const std::string& section, const std::string& key,
                int default_value);
float read_float_key(const std::string& path, const std::string& section, const std::string& key,
                     float default_value);
bool ini_set_double(const std::string& path, const std::string& section, const std::string& key,
                    double value);
bool ini_set_int(const std::string& path, const std::string& section, const std::string& key,
                 int value);
bool write_bool_key(const std::string& path, const std::string& section, const std::string& key,
                    bool value);
