#pragma once

// The drivers the operations run once their window was left with "Ok". Errors
// of the qor::GenericError family pass through to the operation.
#include "api/images_list.h"
#include "fenwa/fenwa_params.h"

namespace fenwa {

// "Fenwa": aligns the record's distorted image to its reference, adds the
// aligned (or ratio) image to the list and writes the displacement file.
void fenwa_align(fenwa_params &p, fenwa_result &r, qor::imagesList &list);
// "Fenwa Massive": aligns every image of the record's list file to the first
// and writes their mean to its output file.
void fenwa_massive_align(fenwa_params &p, fenwa_result &r, qor::imagesList &list);

} // namespace fenwa
