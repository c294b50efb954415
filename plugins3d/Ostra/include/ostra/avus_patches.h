#pragma once

// AVUS boundary-condition files (".bc", ".cbc"): groups of patch numbers, each
// with a part name, a type line and the type's parameter lines.
#include <cstdint>
#include <string>
#include <vector>

struct avus_patch {
    std::int32_t patch = 0; // made positive
    std::string part_name;
    std::string bc_type;
};

// Appends every patch of the groups whose type line equals the wanted type,
// case aside. A short header, an unknown type or missing parameter lines print
// their line and list nothing; qor::FileError ("avus_patches" 18) when the file
// cannot be opened. Lines may be of any length; CR LF ends a line as LF does,
// and blank lines at the end of the file are not a group.
void read_avus_patches(const std::string &path, std::vector<avus_patch> &patches,
                       const std::string &wanted_type);
