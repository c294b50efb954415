#pragma once

// The field calculation command: the output cards from the source images.
#include "api/images_list.h"

void bconvert_field_calculation_action(qor::imagesList& list);
// Appends the chosen cards the list lacks, each a copy of "wind_off_sens".
void bconvert_make_output_cards(qor::imagesList& list);
// Fills the chosen cards (undo snapshot first when asked). False when the
// paint calibration was refused: the calibrated cards and those derived from
// them then hold no values.
bool bconvert_field_calculation(qor::imagesList& list, bool snapshot);
