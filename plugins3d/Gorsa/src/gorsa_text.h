#pragma once

// What the FLD and APT functions share: the file's words, the name and number
// forms that read back, and the refusal.
#include "api_convert/field_file_text.h"
#include "api_convert/word_stream.h"

#include <string>
#include <string_view>

namespace gorsa {

inline constexpr const char *source = "IO_gorsa";
inline constexpr double no_value = no_field_value;

// A name written as one word: every white space character becomes '_', an
// empty name "_".
std::string one_word(const std::string &name);
// A value word as the field's text conversion takes it: the number at its
// start at 16 significant digits, "no value" when it holds none.
double value_of(std::string_view word);

// Shows the path and the text, then throws FileError at the line.
[[noreturn]] void refuse(const std::string &path, const std::string &text, int line);

} // namespace gorsa
