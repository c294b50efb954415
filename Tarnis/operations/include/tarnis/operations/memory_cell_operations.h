#pragma once

// The MC menu: the current image ("X") with the image held in MemoryCell ("M").
// Each body takes the images list.
#include "api/images_list.h"

void op_image_to_memory(qor::imagesList& list);      // "Image -> M ..."
void op_current_to_memory(qor::imagesList& list);    // "  X -> M"
void op_memory_to_current(qor::imagesList& list);    // "  M -> X"
void op_exchange_with_memory(qor::imagesList& list); // "  X <-> M"
void op_memory_plus_current(qor::imagesList& list);  // "  M + X"
void op_memory_minus_current(qor::imagesList& list); // "  M - X"
void op_memory_times_current(qor::imagesList& list); // "  M * X"
void op_memory_over_current(qor::imagesList& list);  // "  M / X"
void op_current_minus_memory(qor::imagesList& list); // "  X - M"
void op_current_over_memory(qor::imagesList& list);  // "  X / M"
void op_squared_deviation(qor::imagesList& list);    // "  (X-M)^2"
