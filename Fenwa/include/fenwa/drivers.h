#pragma once

// The drivers the operations run once their window was left with "Ok". Errors
// of the qor::GenericError family pass through to the operation.
#include "api/images_list.h"
#include "fenwa/fenwa_params.h"

#include <string>

namespace fenwa {

// "Fenwa": aligns the record's distorted image to its reference, adds the
// aligned (or ratio) image to the list and writes the displacement file.
void fenwa_align(fenwa_params &p, fenwa_result &r, qor::imagesList &list);
// "Fenwa Massive": aligns every image of the record's list file to the first
// and writes their mean to its output file.
void fenwa_massive_align(fenwa_params &p, fenwa_result &r, qor::imagesList &list);

// The alignment for images held outside any list: the distorted image takes
// the aligned values and a copy of the maps. Errors are logged, not raised.
void fenwa_align_in_place(qor::image &distorted, qor::image &reference,
                          const std::string &displacement_file, int cell_size, int step_size,
                          int iterations, float background_level, bool optical_flow, bool high_pass,
                          int type, bool marker_compensation, const std::string &compensation_file);

// The next power of two from 4 to 512 at or above the size.
int normalised_cell_size(int cell_size);
// Cell size as above, a step below 1 becomes 1; kept in the record.
void normalise_fenwa_params(fenwa_params &p);
// The pyramid for type 1, else the multiscale procedure.
void run_alignment_engine(fenwa_params &p, fenwa_result &r);
// The stem itself, or the stem with "02", "03", ... when the list holds it.
std::string unique_image_name(const qor::imagesList &list, const std::string &stem);

} // namespace fenwa
