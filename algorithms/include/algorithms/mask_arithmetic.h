#pragma once
// Masks and per-pixel arithmetic over the processed pixels of an image.
// A processed pixel has background false and ROI true; routines take the masks
// in that order.

#include "api/array_store.h"

using bool_store = qor::arrayStore<bool, 2>;
using float_store = qor::arrayStore<float, 2>;

// True when at least one pixel of the mask is false.
bool mask_any_clear(const bool_store& mask);
// True when at least one pixel of the mask is true.
bool mask_any_set(const bool_store& mask);
