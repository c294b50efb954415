#pragma once

// Flags and floats in INI files, in the form of the project files: "1"/"0",
// ',' as the decimal sign on writing, either sign on reading.
#include "kel/export.h"

#include <string>

// An absent key, a stored "no key..." or a text that is no flag gives the default.
KEL_API bool ini_get_bool(const std::string& path, const std::string& section,
                          const std::string& key, bool default_value);
KEL_API bool setting_text_to_bool(const std::string& text, bool default_value);
// Six significant digits; false when the key could not be written.
KEL_API bool ini_set_float(const std::string& path, const std::string& section,
                           const std::string& key, float value);
