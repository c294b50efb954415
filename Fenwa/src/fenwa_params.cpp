/*
 * Resets parameters to their declared defaults and frees what a result owns.
 */
#include "fenwa/fenwa_params.h"

namespace fenwa {

void init_fenwa_params(fenwa_params &p) {
    p = fenwa_params{};
}

void fenwa_result::release() {
    if (owns_field)
        delete field;
    if (owns_image)
        delete image;
    // Cleared so that a second call deletes nothing.
    field = nullptr;
    image = nullptr;
}

} // namespace fenwa
