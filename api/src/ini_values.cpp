#include "api/ini_values.h"
#include "api/number_text.h"
#include "api/qor_ini_file.h"

#include <algorithm>

namespace {

std::string with(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

bool nothing_stored(const std::string& answer) { return answer.compare(0, 6, "no key") == 0; }

} // namespace

std::string double_to_setting_text(double value) { return with(to_string(value), '.', ','); }

std::string int_to_setting_text(int value) { return with(to_string(value), '.', ','); }

std::string bool_to_setting_text(bool value) { return with(to_string(value), '.', ','); }

double setting_text_to_double(const std::string& text, double default_value) {
    return from_string(with(text, ',', '.'), default_value);
}

int setting_text_to_int(const std::string& text, int default_value) {
    return from_string(with(text, ',', '.'), default_value);
}

float float_from_setting_text(const std::string& text, float default_value) {
    return from_string(with(text, ',', '.'), default_value);
}

double ini_get_double(const std::string& path, const std::string& section, const std::string& key,
                      double default_value) {
    std::string answer = ini_get_string(path, section, key, "no key");
    return nothing_stored(answer) ? default_value : setting_text_to_double(answer, default_value);
}

int ini_get_int(const std::string& path, const std::string& section, const std::string& key,
                int default_value) {
    std::string answer = ini_get_string(path, section, key, "no key");
    return nothing_stored(answer) ? default_value : setting_text_to_int(answer, default_value);
}

float read_float_key(const std::string& path, const std::string& section, const std::string& key,
                     float default_value) {
    std::string answer = ini_get_string(path, section, key, "no key");
    return nothing_stored(answer) ? default_value : float_from_setting_text(answer, default_value);
}

bool ini_set_double(const std::string& path, const std::string& section, const std::string& key,
                    double value) {
    return ini_set_string(path, section, key, double_to_setting_text(value));
}

bool ini_set_int(const std::string& path, const std::string& section, const std::string& key,
                 int value) {
    return ini_set_string(path, section, key, int_to_setting_text(value));
}

bool write_bool_key(const std::string& path, const std::string& section, const std::string& key,
                    bool value) {
    return ini_set_string(path, section, key, bool_to_setting_text(value));
}
