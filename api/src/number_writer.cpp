/*
 * Formats text and numbers into one buffer and passes it to a sink in large pieces. Numbers go
 * through to_chars when the stream flags allow it, and otherwise through a stream in the classic
 * locale with the same flags. The caller ends with finish, which hands over the remainder and
 * reports whether a sink call failed.
 */
#include "api/number_writer.h"

#include <algorithm>
#include <locale>

// The file is held by reference and must outlive the writer.
number_writer::number_writer(replacement_file& file, int precision, std::ios_base::fmtflags flags)
    : number_writer([&file](std::string_view piece) { return file.write(piece); }, precision,
                    flags) {}

number_writer::number_writer(sink out, int precision, std::ios_base::fmtflags flags)
    : sink_(std::move(out)), buf_(new char[capacity]) {
    constexpr auto odd =
        std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase;
    const auto field = flags & std::ios_base::floatfield;
    // As a stream does: a negative precision means 6.
    precision_ = precision < 0 ? 6 : precision;
    // Forced signs, forced points, capitals and hexadecimal reals are left to the stream; to_chars
    // has no options for the first three.
    fast_ = (flags & odd) == 0 && field != std::ios_base::floatfield;
    format_ = field == std::ios_base::fixed        ? std::chars_format::fixed
              : field == std::ios_base::scientific ? std::chars_format::scientific
                                                   : std::chars_format::general;
    slow_.imbue(std::locale::classic());
    slow_.setf(flags);
    slow_.precision(precision);
}

// Fills the buffer and drains it as often as needed, so the text may be longer than the buffer.
void number_writer::text(std::string_view s) {
    while (!s.empty()) {
        if (used_ == capacity)
            drain();
        const std::size_t n = std::min(s.size(), capacity - used_);
        std::copy_n(s.data(), n, buf_.get() + used_);
        used_ += n;
        s.remove_prefix(n);
    }
}

void number_writer::blanks(int n) {
    static constexpr char spaces[] = "                                ";
    while (n > 0) {
        const int k = std::min(n, int(sizeof spaces - 1));
        text(std::string_view(spaces, std::size_t(k)));
        n -= k;
    }
}

// The longest value, -9223372036854775808, takes 20 characters, so the 24 requested are enough.
void number_writer::integer(long long v) {
    room(24);
    char* p = buf_.get() + used_;
    used_ += std::size_t(std::to_chars(p, p + 24, v).ptr - p);
}

void number_writer::real(double v) {
    if (fast_) {
        room(number_room);
        char* p = buf_.get() + used_;
        auto r = std::to_chars(p, buf_.get() + capacity, v, format_, precision_);
        // A number too long for the buffer, as fixed format with a high precision can give, leaves
        // used_ unmoved. The partial digits are then overwritten and the stream prints the number
        // instead.
        if (r.ec == std::errc()) {
            used_ += std::size_t(r.ptr - p);
            return;
        }
    }
    slow_.str(std::string());
    slow_ << v;
    text(slow_.view());
}

bool number_writer::finish() {
    drain();
    return !failed_;
}

// After the first failure the sink is not called again, but the buffer is still emptied, so
// writing can go on until finish reports it.
void number_writer::drain() {
    if (used_ > 0 && !failed_ && !sink_(std::string_view(buf_.get(), used_)))
        failed_ = true;
    used_ = 0;
}
