#pragma once

// The image information text that a file's comment field carries: blank
// separated key=value words, "f=<name> m=<mach> a=<alpha> b=<beta> cp1=<c1>
// cp2=<c2>". Stored integers are cp1 + cp2 * value.
#include "api/image.h"

#include <cstddef>
#include <string>

std::string image_info_text(const qor::image& im, float cp1, float cp2);
// The image's text within max_length characters: only the image name is cut,
// never the words that carry the flow conditions and the scaling. False, and
// the text untouched, when even an empty name leaves it too long.
bool fitted_image_info_text(const qor::image& im, float cp1, float cp2, std::size_t max_length,
                            std::string& text);
// The text of a bare array: "f=image cp1=<c1> cp2=<c2>".
std::string plain_info_text(float cp1, float cp2);

// The key's value; the default when the key is absent, empty or unreadable.
double info_value(const std::string& text, const std::string& key, double default_value);
// Fills the image's flow conditions and cp1, cp2 (the long keys mach, alpha
// and beta win over m, a and b) and gives the reading offset and scale:
// value = stored * scale + offset. Always true.
bool parse_image_info(qor::image& im, const std::string& text, double& offset, double& scale);
// Only the offset and scale.
bool parse_scale_info(const std::string& text, double& offset, double& scale);
