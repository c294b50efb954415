#pragma once

// Room for a file before it is written: the free bytes of the folder that will
// hold it.
#include <cstdint>
#include <functional>
#include <string>

// Answers the free bytes of a folder; tests put their own in place.
using free_space_hook = std::function<std::uint64_t(const std::string& folder)>;
// A null hook restores the file system's answer (free_disk_space).
void set_free_space_hook(free_space_hook hook);

// The free bytes of the folder that holds (or will hold) the path.
std::uint64_t free_space_for(const std::string& path);
// Throws qor::FileError "File error!" at the writer's own source and line when
// fewer than the bytes needed are free; nothing is written before.
void check_free_space(const std::string& path, std::uint64_t needed, const char* file, int line);
