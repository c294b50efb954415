/*
 * Formats printf-style arguments into a std::string under the "C" locale, set for the calling
 * thread and restored before the return, so the decimal sign does not follow the user's settings.
 */
#include "tools/c_format.h"

#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace tools {

std::string c_format(const char *format, ...) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = uselocale(c_locale);
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass for longer text needs its own copy.
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n > 0 && size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else if (n > 0) {
        out.resize(size_t(n));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    va_end(args);
    uselocale(previous);
    return out;
}

} // namespace tools
