#pragma once

#include <string>

namespace daxo {

// Creates the folder and its parents (mode 0700); true when it exists after.
bool make_folders(const std::string& folder);

} // namespace daxo
