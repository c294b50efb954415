#pragma once

// Camera images in the SPE format: a 4100-byte header (identified by
// 0x01234567 at offset 2996) followed by the rows, the image's last row first.
// Images are written as 16-bit counts 1..32767 (0 marks background), mapped
// linearly to the values through cp1 and cp2 of the information text at 724;
// 16-bit and 32-bit files are read.
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/plg2d_plug_info.h"

#include <string>

// The record's functions. Every FileError of the reader comes out as
// "File error!" of this format; the new image is gone and the list unchanged.
qor::image* read_spe_file(qor::imagesList& list, const std::string& path, qor::qorRect region);
void write_spe(const qor::image* im, const std::string& path);

void read_spe(qor::image& im, const std::string& path, qor::qorRect region);
