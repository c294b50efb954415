#pragma once

// The read function of an image format: a new image, filled by the format's
// reader, is appended to the images list (recorded for undo) and returned. On
// failure the new image goes and nothing is appended.
#include "api/generic_error.h"
#include "api/image.h"
#include "api/images_list.h"

#include <memory>
#include <utility>

// The reader's error passes on as it is.
template <class Fill> qor::image* read_new_image(qor::imagesList& list, Fill&& fill) {
    auto im = std::make_unique<qor::image>();
    std::forward<Fill>(fill)(*im);
    return list.add(im.release(), true);
}

// A FileError of the reader becomes the format's own "File error!" at its line.
template <class Fill>
qor::image* read_new_image_as(qor::imagesList& list, Fill&& fill, const char* file, int line) {
    try {
        return read_new_image(list, std::forward<Fill>(fill));
    } catch (const qor::FileError&) {
        qor::raise<qor::FileError>(file, line);
    }
}
