/*
 * Adds bool and float values to the string access to ini files, turning the decimal comma used in
 * the files into the point of the number conversion and back.
 */
#include "kel/ini_keys.h"

#include "api/number_text.h"
#include "api/qor_ini_file.h"

#include <algorithm>

bool setting_text_to_bool(const std::string& text, bool default_value) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    return from_string<bool>(t, default_value);
}

bool ini_get_bool(const std::string& path, const std::string& section, const std::string& key,
                  bool default_value) {
    // "no key" marks an absent key, so a stored text that begins with these words also gives the
    // default.
    std::string answer = ini_get_string(path, section, key, "no key");
    if (answer.compare(0, 6, "no key") == 0)
        return default_value;
    return setting_text_to_bool(answer, default_value);
}

bool ini_set_float(const std::string& path, const std::string& section, const std::string& key,
                   float value) {
    std::string text = to_string<float>(value);
    // The text "1.5" is stored as "1,5".
    std::replace(text.begin(), text.end(), '.', ',');
    return ini_set_string(path, section, key, text);
}
