#pragma once

// Re-creating an image at a new size in place. The list knows an image by its
// data store's name, which a bare recreate would replace, so it is kept.
#include "api/image.h"

#include <string>

namespace tarnis {

inline void recreate_keeping_name(qor::image &im, int nx, int ny) {
    std::string name = im.data_store ? im.data_store->name : std::string();
    im.recreate(nx, ny);
    im.data().name = std::move(name);
}

} // namespace tarnis
