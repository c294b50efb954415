#pragma once

// The words of an image list file (".lst"): paths separated by any white
// space, the first the reference. Relative words are taken in the list file's
// folder.
#include <string>
#include <vector>

namespace fenwa {

// The file read whole: qor::FileError "File error!" (source "Fenwa", line
// 369) when it cannot be opened, is larger than the limit or holds a NUL byte.
std::vector<std::string> read_list_words(const std::string &path);
// The words of the text, in order.
std::vector<std::string> split_list_words(const std::string &text);

} // namespace fenwa
