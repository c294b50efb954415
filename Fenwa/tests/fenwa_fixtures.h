#pragma once

// Images and fields made in code for the plug-in's tests.
#include "api/image.h"
#include "api/images_list.h"
#include "api/masked_map.h"

#include <memory>
#include <string>

namespace fenwa_test {

// An image named by its data store, read from `file`, every pixel the value.
inline std::unique_ptr<qor::image> make_image(const std::string &name, const std::string &file,
                                              int nx = 8, int ny = 6, float value = 100.0f) {
    auto im = std::make_unique<qor::image>(nx, ny);
    im->data().name = name;
    im->info.name = file;
    im->fill_data(value);
    return im;
}

// Adds images named as given, each read from "/data/<name>.spe".
inline void add_images(qor::imagesList &list, std::initializer_list<const char *> names) {
    for (const char *name : names)
        list.add(make_image(name, std::string("/data/") + name + ".spe").release(), false);
}

// A field of nx x ny nodes: node (i, j) holds (i + 0.25 j, -0.5 i + j), all valid.
inline std::unique_ptr<masked_vector_map> make_field(int nx, int ny) {
    auto f = std::make_unique<masked_vector_map>(nx, ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            f->values(i, j) =
                qor::idx<2, float>(float(i) + 0.25f * float(j), -0.5f * float(i) + float(j));
            f->background(i, j) = false;
        }
    return f;
}

} // namespace fenwa_test
