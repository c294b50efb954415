#pragma once

#include "api/array_store.h"

#include <string>

// Writes the mask as a raw PGM picture of maximum 1 ("P5", width and height,
// "1", then one byte per pixel, 0 or 1), for looking at masks while debugging.
// False when the file could not be written.
bool dump_mask_pgm(const std::string& path, const qor::arrayStore<bool, 2>& mask);
