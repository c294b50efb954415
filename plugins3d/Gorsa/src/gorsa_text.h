#pragma once

// What the FLD and APT functions share: reading a file's words as an input
// stream reads them (a failed read fails every later one; a read that stops at
// the end of the text leaves the stream no longer good), the checks of a
// block's size against the rest of the file, and the name and number forms
// that read back.
#include "api_convert/field_file_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gorsa {

inline constexpr const char *source = "IO_gorsa";
inline constexpr double no_value = no_field_value;

class word_stream {
  public:
    explicit word_stream(const std::string &bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool good() const { return !failed_ && !eof_; }
    bool failed() const { return failed_; }
    bool read_int(int &value);
    bool read_double(double &value);
    bool read_word(std::string_view &word);
    // True when the rest of the text can hold count numbers, each at least
    // one character and a separator.
    bool can_hold(std::int64_t count) const;

  private:
    bool finish(bool ok);

    const char *p_;
    const char *end_;
    bool failed_ = false;
    bool eof_ = false;
};

// A name written as one word: every white space character becomes '_', an
// empty name "_".
std::string one_word(const std::string &name);
// A value word as the field's text conversion takes it: the number at its
// start at 16 significant digits, "no value" when it holds none.
double value_of(std::string_view word);

// Shows the path and the text, then throws FileError at the line.
[[noreturn]] void refuse(const std::string &path, const std::string &text, int line);

} // namespace gorsa
