#pragma once

// A whole file in memory: its size is taken first, so the bytes are read
// into one allocation of exactly that length.
#include <cstddef>
#include <string>

// False (errno set) when the file cannot be opened or read, or is no regular
// file. With room, that many NUL bytes come before the file's.
bool read_whole_file(const std::string& path, std::string& bytes, std::size_t room = 0);
