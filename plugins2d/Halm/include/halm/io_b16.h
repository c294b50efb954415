#pragma once

// PCO camera images ("b16"): a 128-byte header ("PCO-", the header size, the
// width at 12, the height at 16, the information text from 18 in 110 bytes
// with its zero) followed by the rows as 16-bit counts, the image's last row
// first. A count of 0 is background; the others map to values through cp1
// and cp2 of the information text.
#include "api/array_store.h"
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/plg2d_plug_info.h"

#include <cstdint>
#include <string>

// The record's functions. The reader's error passes on as it is; the new
// image is gone and the list unchanged.
qor::image* read_b16_file(qor::imagesList& list, const std::string& path, qor::qorRect region);
void write_b16_image(const qor::image* im, const std::string& path);

void read_b16(qor::image& im, const std::string& path, qor::qorRect region);

// A float array scaled to counts 1..65535 (never background), and a 16-bit
// array stored as it is.
void write_b16_float_array(const qor::arrayStore<float, 2>& values, const std::string& path);
void write_b16_raw_array(const qor::arrayStore<std::uint16_t, 2>& values, const std::string& path);
