#pragma once

// The Tools menu: statistics, corrections, alignment, division, pressure ports.
#include "api/images_list.h"

void op_summary(qor::imagesList& list);
void op_dark_field_subtraction(qor::imagesList& list);
void op_flat_field_correction(qor::imagesList& list);
void op_optical_distortion(qor::imagesList& list);
void op_image_alignment(qor::imagesList& list);
void op_divide_image(qor::imagesList& list);
void op_pressure_ports(qor::imagesList& list);
