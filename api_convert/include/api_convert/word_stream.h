#pragma once

// A file's words read as an input stream reads them: a failed read fails every
// later one, and a read that stops at the end of the text leaves the stream no
// longer good.
#include "api_convert/field_file_text.h"

#include <cstdint>
#include <string>
#include <string_view>

class word_stream {
  public:
    explicit word_stream(const std::string &bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    explicit word_stream(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()) {}

    bool good() const { return !failed_ && !eof_; }
    bool failed() const { return failed_; }
    bool read_int(int &value) { return !failed_ && finish(scan_int(p_, end_, value)); }
    bool read_double(double &value) { return !failed_ && finish(scan_double(p_, end_, value)); }
    bool read_word(std::string_view &word) { return !failed_ && finish(scan_word(p_, end_, word)); }
    // Forgets a failure and the end, as a stream's clear() does.
    void clear() { failed_ = eof_ = false; }
    // Passes over the rest of the line and its line end (LF or CR).
    void skip_line() {
        if (failed_)
            return;
        while (p_ != end_ && *p_ != '\n' && *p_ != '\r')
            ++p_;
        if (p_ != end_)
            ++p_;
        else
            eof_ = true;
    }
    // True when the rest of the text can hold count numbers, each at least
    // one character and a separator.
    bool can_hold(std::int64_t count) const {
        if (failed_)
            return count <= 0;
        return count <= 0 || 2 * count - 1 <= std::int64_t(end_ - p_);
    }

  private:
    bool finish(bool ok) {
        if (!ok)
            failed_ = true;
        if (p_ == end_)
            eof_ = true;
        return ok;
    }

    const char *p_;
    const char *end_;
    bool failed_ = false;
    bool eof_ = false;
};
