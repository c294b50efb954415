#pragma once

#include <string>

// Case mapping through the user's locale (the classic one when the user's
// cannot be made).
std::string to_lower(const std::string& text);
std::string to_upper(const std::string& text);
// ASCII case only, whatever the locale: for the names files and modules carry
// (sections, keys, tags, extensions).
std::string ascii_lower(std::string text);
void ascii_lower_in_place(std::string& text); // keeps the text's room
bool same_ascii_case(const std::string& a, const std::string& b);

// The value of key in a list of key=value entries separated by blanks or ','.
// An empty list or an empty value gives the default; an absent key gives "".
std::string option_value(const std::string& list, const std::string& key,
                         const std::string& default_value);

// Now, as MM/DD/YY HH:MM:SS, MM/DD/YY and HH:MM:SS (local time, 24 hours).
std::string date_time_string();
std::string date_string();
std::string time_string();

// Decimal text of an 8-bit value, ending with one NUL character after the digits
// (stored settings rely on it).
std::string char_to_string(signed char value);
std::string byte_to_string(unsigned char value);
// The low 8 bits of the decimal number in the text; the default when the text is
// empty or not a number.
signed char char_from_string(const std::string& text, signed char default_value);
unsigned char byte_from_string(const std::string& text, unsigned char default_value);
