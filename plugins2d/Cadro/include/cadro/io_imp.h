#pragma once

// The IMP image format: an XML header "<name>.imp" naming the image's function,
// size and flow conditions, and gzip arrays in the folder "<name>_files" beside
// it. An ROI file is the same form holding one bool mask.
#include "api/array_store.h"
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/plg2d_plug_info.h"

#include <string>

class safe_write;

// What a header gives: the function, the size, and the arrays' paths (empty
// when the header names none).
struct imp_header {
    std::string function;
    std::string data_path;
    std::string bkgr_path;
    int width = 0;
    int height = 0;
};

// The record's functions.
qor::image* read_imp_file(qor::imagesList& list, const std::string& path, qor::qorRect region);
void write_imp_file(const qor::image* im, const std::string& path);

void read_imp_image(qor::image& im, const std::string& path);
void write_imp_image(const qor::image& im, const std::string& path);

// Writes the header through the save and returns the array folder (made when
// missing). Refuses, before anything is written, a function name that could
// not be read back or could leave the folder.
std::string write_imp_header(safe_write& save, const std::string& path, const std::string& function,
                             int width, int height, bool with_bkgr, bool with_flow,
                             const qor::file_info& info);
// The flow conditions go to the given file information, whose name becomes
// the path. Array paths outside the header's folder are refused.
imp_header read_imp_header(const std::string& path, qor::file_info& info);

// One gzip array at path + ".gz" (written through the save); reading takes the
// ".gz" file when there is one, else the raw file at the path.
void write_float_data(safe_write& save, const std::string& path,
                      const qor::arrayStore<float, 2>& values);
void write_mask_data(safe_write& save, const std::string& path,
                     const qor::arrayStore<bool, 2>& mask);
// Before the store is made: refuses an array file too short for the size
// (raw), or one that could never inflate to it (".gz"), with the reader's error.
void check_float_data(const std::string& path, int width, int height);
void check_mask_data(const std::string& path, int width, int height);
// A header that names no array for a store leaves it as made (zeros, or a full
// ROI): a store of more bytes than a compressed array of the header's own
// length could hold is refused ("File error!", line 54), so a small header
// never costs gigabytes.
void check_unfilled(const std::string& header_path, std::uint64_t bytes);
void read_float_data(const std::string& path, qor::arrayStore<float, 2>& values, int width,
                     int height);
void read_mask_data(const std::string& path, qor::arrayStore<bool, 2>& mask, int width, int height);

// A float array as an IMP image of the function "Image", and back.
void write_float_array(const qor::arrayStore<float, 2>& values, const std::string& path);
void write_raw_array(const qor::arrayStore<unsigned short, 2>& values, const std::string& path);
void read_float_array(qor::arrayStore<float, 2>& values, const std::string& path);

// ROI files. Reading a file that does not exist leaves the mask as it is.
void write_roi_file(const qor::arrayStore<bool, 2>& mask, const std::string& path);
void read_roi_file(qor::arrayStore<bool, 2>& mask, const std::string& path);
