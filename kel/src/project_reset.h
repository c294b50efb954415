#pragma once

namespace kel_detail {

// Empties the seven result marker names, which clear_kel keeps for the
// pipeline: a new or opened project must not write over the last one's files.
void forget_result_markers();

} // namespace kel_detail
