/*
 * Converts numbers and flags to and from setting text, which has a decimal comma, and stores and
 * fetches them as strings of an ini file. Each typed getter asks for the string with a marker as
 * its default, returns the caller's default when the marker comes back, and otherwise checks the
 * text before converting it. The check never alters the result: it only notes a bad value in the
 * bad_number_keys object now active on the same thread, if there is one.
 */
#include "api/ini_values.h"
#include "api/number_text.h"
#include "api/qor_ini_file.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The innermost living bad_number_keys of this thread, and below it that object's list. The two
// change together and are both null when nobody collects.
thread_local bad_number_keys* collector = nullptr;
thread_local std::vector<bad_number_key>* collected = nullptr;

void check_number(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& answer) {
    // An empty value is not reported as a bad number.
    if (collected && !answer.empty() && !setting_text_is_number(answer))
        collected->push_back({path, section, key, answer});
}

// The range from tab to carriage return also holds newline, vertical tab and form feed. Spelled
// out, the test does not depend on the locale as isspace() does.
bool classic_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string with(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Compares the first six characters only, so a stored text that merely begins with the marker also
// counts as nothing stored.
bool nothing_stored(const std::string& answer) { return answer.compare(0, 6, "no key") == 0; }

} // namespace

// What a stream in the classic locale reads as a double, scanned by hand (a
// stream for every key cost more than the rest of a project's read): blanks,
// a sign, digits with one decimal sign, an exponent after a digit with its
// sign; those characters go to strtod, which must take them all and must not
// overflow. Blanks may follow.
bool setting_text_is_number(const std::string& text) {
    // Created once and kept for the life of the program, so the decimal sign strtod_l expects does
    // not follow the program's locale.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && classic_space(text[i]))
        ++i;
    const std::string taken = number_text::real_characters(text, i, true);
    if (!c_locale)
        return false;
    char* end = nullptr;
    const double value = strtod_l(taken.c_str(), &end, c_locale);
    // Refuses text with no number, text with characters left over, and overflow: 1e999 comes back
    // as infinity.
    if (end == taken.c_str() || *end != '\0' || std::isinf(value))
        return false;
    while (i < n && classic_space(text[i]))
        ++i;
    // Only blanks may follow the number: "12 " passes, "12 x" stops at the x and fails.
    return i == n;
}

// A text of 1.5 is stored as 1,5; setting_text_to_double() turns the comma back before parsing.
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
    if (nothing_stored(answer))
        return default_value;
    // Sees the text as stored, before the comma is replaced.
    check_number(path, section, key, answer);
    return setting_text_to_double(answer, default_value);
}

int ini_get_int(const std::string& path, const std::string& section, const std::string& key,
                int default_value) {
    std::string answer = ini_get_string(path, section, key, "no key");
    if (nothing_stored(answer))
        return default_value;
    check_number(path, section, key, answer);
    return setting_text_to_int(answer, default_value);
}

float read_float_key(const std::string& path, const std::string& section, const std::string& key,
                     float default_value) {
    std::string answer = ini_get_string(path, section, key, "no key");
    if (nothing_stored(answer))
        return default_value;
    check_number(path, section, key, answer);
    return float_from_setting_text(answer, default_value);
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

// Collectors nest: the new one remembers the one before it and receives all reports until it ends;
// the outer one gets none of them.
bad_number_keys::bad_number_keys() : outer_(collector) {
    collector = this;
    collected = &found_;
}

// Gives collecting back to the outer object, or stops it if there was none. Objects must therefore
// end in reverse order of creation, on the thread that made them.
bad_number_keys::~bad_number_keys() {
    collector = outer_;
    collected = outer_ ? &outer_->found_ : nullptr;
}

// Gives, for example, a.ini: the key width of [page] holds "abc", not a number.
std::string bad_number_text(const bad_number_key& k) {
    return k.file + ": the key " + k.key + " of [" + k.section + "] holds \"" + k.value +
           "\", not a number";
}
