#pragma once

// The 12-bit raw images of Photonics cameras, read only. Two pixels are packed
// into three bytes; rows are stored from the picture's first row to its last.
// An FLF file is a 32-byte header and rows whose size follows from the file's
// length; a TIF file is read as a fixed layout of 512 rows of 975 bytes after
// the 8-byte header, its size taken from the first directory. Pixels of value
// 0 are background.
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/plg2d_plug_info.h"

#include <cstdint>
#include <string>

// The record's functions: a new image, filled and appended to the list. A
// failing FLF read throws a new qor::FileError "File error!"; a failing TIF
// read shows the error's text to the user and passes the error on.
qor::image* read_flf_file(qor::imagesList& list, const std::string& path, qor::qorRect region);
qor::image* read_tif_file(qor::imagesList& list, const std::string& path, qor::qorRect region);

void read_flf(qor::image& im, const std::string& path, qor::qorRect region);
void read_tif(qor::image& im, const std::string& path, qor::qorRect region);

// Width and height of an FLF file of the given length; false for a length
// that belongs to neither form.
bool flf_size(std::uint64_t length, int& width, int& height);

// Bytes of a packed row: 1.5 a pixel, rounded up, made even.
int packed12_stride(int width);
// Unpacks the file columns x0 to x1 (end excluded) of a packed row into an
// image row that starts with column x0: a value above 0 is stored, a 0 sets
// the background flag and leaves the value.
void unpack12_row(const std::uint8_t* row, int x0, int x1, float* values, bool* background);
// Fills the image, already of the region's size, from packed rows of the
// given stride: file row r becomes image row r - y0.
void unpack12_region(const std::uint8_t* rows, std::size_t stride, const qor::qorRect& region,
                     qor::image& im);
