#pragma once

// The field calculation command: the output cards from the source images.
#include "api/images_list.h"

#include <string>

void bconvert_field_calculation_action(qor::imagesList& list);
// Appends the chosen cards the list lacks, each a copy of "wind_off_sens".
void bconvert_make_output_cards(qor::imagesList& list);
// Fills the chosen cards (undo snapshot first when asked). False when the
// paint calibration was refused: the calibrated cards and those derived from
// them then hold no values.
bool bconvert_field_calculation(qor::imagesList& list, bool snapshot);

// The message refusing a card choice that does not fit the paint mode (the T
// card with pressure paint, all three pressure cards with "Tsingle"); null
// when the choice fits.
const char* output_cards_refusal(const std::string& mode, int m_p, int m_pp, int m_cp, int m_t);
