#pragma once

// Shared between the sources of the IMP format.
#include <string>

class safe_write;

namespace imp_io {

inline constexpr const char* source = "io_imp";

// "<folder of the header>/<header name>_files".
std::string array_folder(const std::string& path);
// The array path that an href names, taken in the base folder; an empty href
// gives "". An absolute href, or one whose ".." leaves the base, throws
// qor::FileError at the line given.
std::string resolve_href(const std::string& base, const std::string& href, int line);
// Sizes outside 1 to 16000 throw qor::FileError (line 54).
void check_size(int width, int height);

struct roi_header {
    int width = 0;
    int height = 0;
    std::string href;
};
// Writes the ROI header through the save and returns the array folder.
std::string write_roi_header(safe_write& save, const std::string& path, int width, int height);
// The loader's error passes on.
roi_header read_roi_header(const std::string& path);

} // namespace imp_io
