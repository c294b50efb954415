#pragma once

// Writing the keys of the project's INI files: a key that cannot be written
// stops the save with an error instead of being passed over.
#include "api/generic_error.h"
#include "api/qor_ini_file.h"

#include <string>

namespace kel_detail {

constexpr const char* source = "kelStr";

// Lines of the writers' failures.
constexpr int project_write_line = 470;
constexpr int flow_write_line = 520;
constexpr int paint_write_line = 640;

inline void check_written(bool written, int line) {
    if (!written)
        qor::raise<qor::FileError>(source, line);
}

inline void put_key(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value, int line) {
    check_written(ini_set_string(path, section, key, value), line);
}

} // namespace kel_detail
