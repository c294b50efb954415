/*
 * Decides which blocks a mesh command works on: a hidden block is left out, and under a selection
 * so is a block without selected nodes.
 */
#include "klaro/block_choice.h"

#include "api/field_selection.h"

namespace klaro {

bool has_selection(master_t &master) {
    return master.find_field("$_selection") != nullptr && qor::selection_state(master) != 0;
}

bool block_chosen(master_t &master, int b, bool selection) {
    if (!qor::block_is_visible(b, master))
        return false;
    return !selection || qor::block_selection_state(master, b) != 0;
}

} // namespace klaro
