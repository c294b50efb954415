#pragma once

// printf formatting in the C locale, whatever locale the process runs in.
#include <string>

namespace tools {

std::string c_format(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tools
