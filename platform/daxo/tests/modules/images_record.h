#pragma once

namespace qor {
class image;
class imagesList;
} // namespace qor

// The record the images test modules export.
struct images_record {
    qor::imagesList* (*list)();
    qor::image* (*add)(const char* name, float value); // a 2 x 2 image of the value
    qor::image* (*find)(const char* name);
    float (*value_of)(const char* name); // -1 when no image has the name
};
