// A module with its own copy of the core that adds to and searches the
// process's images list.
#include "daxo/images.h"

#include "images_record.h"

namespace {

qor::imagesList* list() { return &qor::get_images(); }

qor::image* add(const char* name, float value) {
    auto* im = new qor::image(2, 2);
    im->clear_values();
    im->data().name = name;
    im->fill_data(value);
    return qor::get_images().add(im, true);
}

qor::image* find(const char* name) { return qor::get_images().find_image(name); }

float value_of(const char* name) {
    qor::image* im = qor::get_images().find_image(name);
    return im ? im->data()(1, 1) : -1.0f;
}

images_record record{list, add, find, value_of};

} // namespace

extern "C" __attribute__((visibility("default"))) images_record* GetInfoTest() { return &record; }
