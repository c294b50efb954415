#pragma once

// The project file in its INI form, versions "2.0", "2.5" and "2.51". Every key
// is read or written by itself, so keys the writer does not know survive a save.
#include "kel/export.h"
#include "kel/project_record.h"

#include <string>

namespace qor {

// Sets file to the path, reads the keys of the file's version and makes the
// file names absolute. Throws qor::FileError when a ".lst" list named by the
// file cannot be opened; an unknown version is logged and reads no key.
KEL_API void read_kel_strings(const std::string& path, kelStr& kel);
// Writes the keys of the record's version (empty or unknown: "2.51") with the
// names as they stand. Throws qor::FileError at the first key it cannot write.
KEL_API void write_kel_strings(const std::string& path, const kelStr& kel);
// Every file name made absolute against the folder of kel.file.
KEL_API void full_path(kelStr& kel);
// dir becomes the folder of kel.file; every file name is made relative to it.
KEL_API void alt_path(kelStr& kel);

} // namespace qor
