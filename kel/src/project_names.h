#pragma once

// File names of the project as its dialogs show and store them.
#include <string>

namespace kel_detail {

// The name relative to the file that names it. A name the record holds
// relative (as a read leaves them) is taken in that file's folder, not in
// whatever folder a file dialog left current.
std::string shown_name(const std::string& name, const std::string& naming_file);
// A typed name made absolute in the naming file's folder; empty stays empty.
std::string stored_name(const std::string& text, const std::string& naming_file);
// Where a file dialog for a file the project names starts: that file, else the
// pattern (e.g. "*.cam") in the project's folder.
std::string file_dialog_start(const std::string& file, const std::string& project_file,
                              const std::string& pattern);

} // namespace kel_detail
