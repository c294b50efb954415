#pragma once

// The picture behind the model: RGB bytes of the image that a 3-D operation
// left in the field data, coloured through the global palette over the image's
// active range. One for the program.
#include "api/array_store.h"

#include <cstdint>

namespace qor {
class image;
} // namespace qor

struct backdrop_state {
    // Sizes (3, width, height): byte c of column j and row i at c + 3 j + 3 w i.
    qor::arrayStore<unsigned char, 3> pixels;
    const qor::image* image = nullptr; // what the pixels were made from
    int width = 0, height = 0;
    std::uint64_t digest = 0; // of that image's values and masks then
    bool changed = false;     // made anew since the drawing last took them
};

backdrop_state& backdrop();

// A digest of the image's size, values and masks.
std::uint64_t image_digest(const qor::image& im);
