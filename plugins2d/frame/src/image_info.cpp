/*
 * Puts an image's name, flow conditions and scaling into key=value words and reads them back.
 * Images and bare arrays share scale_words for writing; for reading, each key goes through
 * info_value, and cp1 and cp2 are then inverted into the offset and scale that readers apply.
 */
#include "frame2d/image_info.h"

#include "api/number_text.h"
#include "api/string_utils.h"

namespace {

void offset_and_scale(double cp1, double cp2, double& offset, double& scale) {
    // Solves stored = cp1 + cp2 * value for the value. With cp1 = 1 and cp2 = 4 the offset is
    // -0.25 and the scale 0.25, so a stored 9 gives 2.
    offset = -(cp1 / cp2);
    scale = 1.0 / cp2;
}

std::string scale_words(float cp1, float cp2) {
    return " cp1=" + to_string<float>(cp1) + " cp2=" + to_string<float>(cp2);
}

} // namespace

std::string image_info_text(const qor::image& im, float cp1, float cp2) {
    return "f=" + im.name + " m=" + to_string<double>(im.info.mach) +
           " a=" + to_string<double>(im.info.alpha) + " b=" + to_string<double>(im.info.beta) +
           scale_words(cp1, cp2);
}

bool fitted_image_info_text(const qor::image& im, float cp1, float cp2, std::size_t max_length,
                            std::string& text) {
    std::string full = image_info_text(im, cp1, cp2);
    if (full.size() <= max_length) {
        text = std::move(full);
        return true;
    }
    std::size_t excess = full.size() - max_length;
    if (excess > im.name.size())
        return false;
    std::size_t kept = im.name.size() - excess;
    // A 6-character name in a text 4 too long keeps 2 characters; the rest is taken from position
    // 8, just after "f=" and the full name.
    text = "f=" + im.name.substr(0, kept) + full.substr(2 + im.name.size());
    return true;
}

std::string plain_info_text(float cp1, float cp2) {
    return "f=image" + scale_words(cp1, cp2);
}

double info_value(const std::string& text, const std::string& key, double default_value) {
    std::string value = option_value(text, key, "");
    if (value.empty())
        return default_value;
    return from_string<double>(value, default_value);
}

bool parse_image_info(qor::image& im, const std::string& text, double& offset, double& scale) {
    qor::file_info& info = im.info;
    // The short key's value serves as the default of the long one, so m counts only when mach
    // gives nothing.
    info.mach = info_value(text, "mach", info_value(text, "m", 0.0));
    info.alpha = info_value(text, "alpha", info_value(text, "a", 0.0));
    info.beta = info_value(text, "beta", info_value(text, "b", 0.0));
    info.cp1 = info_value(text, "cp1", 0.0);
    info.cp2 = info_value(text, "cp2", 1.0);
    offset_and_scale(info.cp1, info.cp2, offset, scale);
    return true;
}

bool parse_scale_info(const std::string& text, double& offset, double& scale) {
    offset_and_scale(info_value(text, "cp1", 0.0), info_value(text, "cp2", 1.0), offset, scale);
    return true;
}
