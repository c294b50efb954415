#pragma once

// What the paint conversion pipeline's commands share: the enable tests of
// the Z Eveveva records, which look for the project's images by name.
#include "api/images_list.h"

bool source_images_present(const qor::imagesList& list);
bool sources_with_markers(const qor::imagesList& list);
bool dark_images_present(const qor::imagesList& list);
bool flat_images_present(const qor::imagesList& list);
bool single_paint_images_present(const qor::imagesList& list);
bool wind_off_sens_has_markers(const qor::imagesList& list);
bool output_cards_present(const qor::imagesList& list);
bool output_cards_resectable(const qor::imagesList& list);
