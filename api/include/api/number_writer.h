#pragma once

// Buffered text output through a replacement_file (or any sink of pieces),
// numbers formatted in place with the bytes an output stream gives for the
// same precision and flags (the classic locale). The buffer serves the whole
// file: nothing is allocated per number.
#include "api/replacement_file.h"

#include <charconv>
#include <cstddef>
#include <functional>
#include <ios>
#include <memory>
#include <sstream>
#include <string_view>

class number_writer {
public:
    number_writer(replacement_file& file, int precision, std::ios_base::fmtflags flags);
    // The pieces go to the sink, which answers false when one was not written.
    using sink = std::function<bool(std::string_view)>;
    number_writer(sink out, int precision, std::ios_base::fmtflags flags);
    number_writer(const number_writer&) = delete;
    number_writer& operator=(const number_writer&) = delete;

    void text(std::string_view s);
    void blanks(int n);
    void integer(long long v);
    void real(double v);

    // Writes what the buffer holds; false when some write failed.
    bool finish();
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t capacity = std::size_t(1) << 16;
    static constexpr std::size_t number_room = 400; // any double at precision 60 and less

    void room(std::size_t n) {
        if (capacity - used_ < n)
            drain();
    }
    void drain();

    sink sink_;
    std::unique_ptr<char[]> buf_;
    std::size_t used_ = 0;
    bool failed_ = false;
    bool fast_;
    std::chars_format format_;
    int precision_;
    std::ostringstream slow_; // for the flags the fast form does not cover
};
