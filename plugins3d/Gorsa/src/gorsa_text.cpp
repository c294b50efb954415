#include "gorsa_text.h"

#include "api/generic_error.h"
#include "api/number_text.h"
#include "daxo/messages.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace gorsa {

bool word_stream::finish(bool ok) {
    if (!ok)
        failed_ = true;
    if (p_ == end_)
        eof_ = true;
    return ok;
}

bool word_stream::read_int(int &value) {
    if (failed_)
        return false;
    return finish(scan_int(p_, end_, value));
}

bool word_stream::read_double(double &value) {
    if (failed_)
        return false;
    return finish(scan_double(p_, end_, value));
}

bool word_stream::read_word(std::string_view &word) {
    if (failed_)
        return false;
    while (p_ != end_ && is_stream_space(*p_))
        ++p_;
    const char *first = p_;
    while (p_ != end_ && !is_stream_space(*p_))
        ++p_;
    word = std::string_view(first, std::size_t(p_ - first));
    return finish(!word.empty());
}

bool word_stream::can_hold(std::int64_t count) const {
    if (failed_)
        return count <= 0;
    return count <= 0 || 2 * count - 1 <= std::int64_t(end_ - p_);
}

std::string one_word(const std::string &name) {
    if (name.empty())
        return "_";
    std::string text = name;
    for (char &c : text)
        if (is_stream_space(c))
            c = '_';
    return text;
}

double value_of(std::string_view word) {
    const char *p = word.data();
    double v = 0;
    if (!scan_double(p, word.data() + word.size(), v))
        return to_precision(no_value, 16);
    // Normal finite values take the short way: the 16-digit text and back are
    // what the stream round gives. Others go through the stream itself.
    if (std::isfinite(v) && (v == 0 || std::fabs(v) >= std::numeric_limits<double>::min())) {
        char buf[64];
        const auto written =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
        double back = 0;
        const auto parsed = std::from_chars(buf, written.ptr, back);
        if (parsed.ec == std::errc())
            return back;
    }
    return to_precision(v, 16);
}

void refuse(const std::string &path, const std::string &text, int line) {
    qor::message(path + text, false);
    qor::raise<qor::FileError>(source, line);
}

} // namespace gorsa
