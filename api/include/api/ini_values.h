#pragma once

// Numbers and flags in INI files, in the suite's text form for settings: ','
// as the decimal sign on writing, either sign on reading; "no key" coming back
// means nothing is stored and the caller's default stays.
#include <string>
#include <vector>

std::string double_to_setting_text(double value);
std::string int_to_setting_text(int value);
std::string bool_to_setting_text(bool value);
double setting_text_to_double(const std::string& text, double default_value);
int setting_text_to_int(const std::string& text, int default_value);
float float_from_setting_text(const std::string& text, float default_value);
// The whole text (blanks around it aside) is one number in either decimal form.
bool setting_text_is_number(const std::string& text);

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

// A numeric key whose text is not a number in either decimal form ("0.5",
// "0,5"); its value was read as the text's start or the default.
struct bad_number_key {
    std::string file, section, key, value;
};

// While one lives on a thread, ini_get_double, ini_get_int and read_float_key
// there keep each such key. Empty and absent keys are not kept: their defaults
// stand. Collectors nest; the innermost keeps the keys.
class bad_number_keys {
public:
    bad_number_keys();
    ~bad_number_keys();
    bad_number_keys(const bad_number_keys&) = delete;
    bad_number_keys& operator=(const bad_number_keys&) = delete;
    const std::vector<bad_number_key>& found() const { return found_; }

private:
    std::vector<bad_number_key> found_;
    bad_number_keys* outer_;
};

// "<file>: the key <key> of [<section>] holds "<value>", not a number".
std::string bad_number_text(const bad_number_key& k);
