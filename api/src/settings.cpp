/*
 * Reads and writes typed settings as text in a store addressed by section and key. Numbers and
 * bools pass through two templates that convert them and swap the decimal sign: 2.5 is stored as
 * "2,5" and turned back into "2.5" before parsing. Strings skip both steps and are stored as
 * given.
 */
#include "api/settings.h"

#include "api/number_text.h"
#include "daxo/settings.h"

#include <algorithm>

namespace {

const char* const absent = "no key";

template <class T>
T read_setting(const std::string& section, const std::string& key, T default_value) {
    // The marker is passed as the default, so getting it back means that the key is missing. Only
    // the first six characters are compared, so a stored text beginning with "no key" also yields
    // default_value.
    std::string text = qor::reg_get_string(section, key, absent);
    if (text.compare(0, 6, absent) == 0)
        return default_value;
    std::replace(text.begin(), text.end(), ',', '.');
    return from_string(text, default_value, 0);
}

template <class T>
bool write_setting(const std::string& section, const std::string& key, T value) {
    std::string text = to_string(value, 0);
    std::replace(text.begin(), text.end(), '.', ',');
    // Goes straight to the string writer, after the swap, so read_setting must undo exactly this
    // replacement.
    return write_string_setting(section, key, text);
}

} // namespace

int read_int_setting(const std::string& section, const std::string& key, int default_value) {
    return read_setting(section, key, default_value);
}

float read_float_setting(const std::string& section, const std::string& key, float default_value) {
    return read_setting(section, key, default_value);
}

double read_double_setting(const std::string& section, const std::string& key,
                           double default_value) {
    return read_setting(section, key, default_value);
}

bool read_bool_setting(const std::string& section, const std::string& key, bool default_value) {
    return read_setting(section, key, default_value);
}

std::string read_string_setting(const std::string& section, const std::string& key,
                                const std::string& default_value) {
    // No marker is needed here, as the caller's default can be handed straight to the store.
    return qor::reg_get_string(section, key, default_value);
}

bool write_int_setting(const std::string& section, const std::string& key, int value) {
    return write_setting(section, key, value);
}

bool write_float_setting(const std::string& section, const std::string& key, float value) {
    return write_setting(section, key, value);
}

bool write_double_setting(const std::string& section, const std::string& key, double value) {
    return write_setting(section, key, value);
}

bool write_bool_setting(const std::string& section, const std::string& key, bool value) {
    return write_setting(section, key, value);
}

bool write_string_setting(const std::string& section, const std::string& key,
                          const std::string& text) {
    qor::reg_set_string(section, key, text);
    // The result is true on every call, and so is that of the typed writers built on it.
    return true;
}
