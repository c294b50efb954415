#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Paths as the suite's files write them: '\\' and '/' both separate folders and
// a drive prefix "C:" is recognised. Name parts are pieces of the path as given;
// every folder or path composed here uses '/', and folders end with '/'.
//
// full_file_path, relative_path, same_file and split_path enter folders to
// resolve names and restore the current folder before they return; change_dir
// and make_dir leave the new folder current. None of them may run beside
// another on a second thread.

// Extension without the dot; "" when there is none, or the dot ends the path or
// lies in a folder name.
std::string file_ext(const std::string& path);
// File name without folder and extension.
std::string file_name(const std::string& path);
// The path without its extension.
std::string strip_ext(const std::string& path);
// The path with the extension (given without the dot) in place of its own, or
// added; an empty one leaves a trailing dot.
std::string replace_ext(const std::string& path, const std::string& ext);
// File name with its extension, "" when the path's folder cannot be made.
std::string file_name_ext(const std::string& path);
// Drive and folder of the path.
std::string drive_and_dir(const std::string& path);

// The folder of the path. A bare name is taken in the current folder; leading
// ".." parts climb from the current folder ("" and a log entry when they climb
// above the root).
std::string file_dir(const std::string& path);
// Appends the parts of the absolute path: the root ("" here, or the drive), each
// folder and the file name. A path ending in a separator ends with "".
void split_path(const std::string& path, std::vector<std::string>& parts);
// The absolute path of the file; a relative path is taken in the base's folder,
// or in the current folder when the base is empty.
std::string full_file_path(const std::string& path, const std::string& base = "");
// The path written relative to the base's folder.
std::string relative_path(const std::string& path, const std::string& base);
// Both name the same file (compared with case, as the file system does).
bool same_file(const std::string& a, const std::string& b);
// The path with '/' for every separator (the name is kept for its callers).
std::string to_backslashes(const std::string& path);

// The current folder, ending with '/'.
std::string current_dir();
// Enters the folder of the path; answers it, or "" when it cannot be entered.
std::string change_dir(const std::string& path);
// Enters the folder of the path, creating that one folder when it is missing;
// answers the current folder.
std::string make_dir(const std::string& path);
// The folder of the running program, ending with '/'. Each call rewrites the
// one buffer.
const char* module_folder();

// A missing file writes a level-1 log entry.
bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
// Exists and is neither a folder nor a device.
bool is_file(const std::string& path);
// Free bytes for this user on the file system of the current folder, or of the
// given folder; 0 when it cannot be asked.
std::uint64_t free_disk_space();
std::uint64_t free_disk_space(const std::string& folder);
