#include "gorsa_text.h"

#include "api/generic_error.h"
#include "api/number_text.h"
#include "daxo/messages.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace gorsa {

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
