// The unregistered operations' enable tests and image routines.
#include "tarnis/operations/unregistered_operations.h"

#include "tarnis/pipeline/project_grid.h"

#include "api/string_utils.h"
#include "daxo/record_predicates.h"
#include "kel/kel_globals.h"

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Answers whether the project, its image and its resection data are there, and scans or edits
// image pixels as flat arrays under the background mask. The three enable tests build on one
// another, each adding one condition to the one before. The minimum and maximum share one
// template, which scans in float and widens the result to double. The last two routines cut an
// image by a threshold in place and look an image up by name.
bool project_is_open(const qor::imagesList &) {
    return !empty_kel();
}

bool project_image_is_present(const qor::imagesList &list) {
    return !empty_kel() && image_is_present(list);
}

bool project_resection_ready(const qor::imagesList &list) {
    return project_image_is_present(list) && !resection_data_absent();
}

namespace {

// The largest (smallest when `lowest`) value of the pixels outside the
// background, -inf (+inf) when none counts; NaN never counts. In float, whose
// order is the double one, four lanes at a time where there are lanes: the
// lane maximum takes a NaN pixel as the comparison does, never.
template <bool lowest>
float extreme_of(const float *v, const bool *background, std::uint64_t n) {
    constexpr float none =
        lowest ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    float best = none;
    std::uint64_t k = 0;
#if defined(__SSE2__)
    // Background lanes are replaced by the neutral infinity, which can never win against a pixel
    // value.
    const __m128 skipped = _mm_set1_ps(none);
    const __m128i zero = _mm_setzero_si128();
    __m128 lanes = skipped;
    for (; k + 4 <= n; k += 4) {
        std::int32_t flags = 0;
        // Four one-byte flags are loaded together, then widened to 32 bits so that each masks one
        // float lane.
        std::memcpy(&flags, background + k, 4);
        __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi32_si128(flags), zero);
        wide = _mm_unpacklo_epi16(wide, zero);
        const __m128 is_background = _mm_castsi128_ps(_mm_cmpgt_epi32(wide, zero));
        const __m128 x = _mm_or_ps(_mm_and_ps(is_background, skipped),
                                   _mm_andnot_ps(is_background, _mm_loadu_ps(v + k)));
        // These intrinsics return their second operand when either is NaN, so lanes must stay
        // second for a NaN pixel to be dropped.
        lanes = lowest ? _mm_min_ps(x, lanes) : _mm_max_ps(x, lanes);
    }
    float held[4];
    _mm_storeu_ps(held, lanes);
    for (float x : held)
        best = (lowest ? x < best : x > best) ? x : best;
#endif
    // Takes the remainder: with n = 10 the lanes cover 0 to 7 and this loop 8 and 9.
    for (; k < n; ++k)
        if (!background[k] && (lowest ? v[k] < best : v[k] > best))
            best = v[k];
    return best;
}

template <bool lowest> double extreme_outside_background(const qor::image &im) {
    const auto &data = im.data_const();
    const float best = extreme_of<lowest>(data.data, im.bkgr_const().data, data.count);
    constexpr double start =
        lowest ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    // With no pixel counted, best is still infinite and fails the test, so the caller gets the
    // finite double limit instead.
    return (lowest ? double(best) < start : double(best) > start) ? double(best) : start;
}

} // namespace

double image_min_outside_background(const qor::image &im) {
    return extreme_outside_background<true>(im);
}

double image_max_outside_background(const qor::image &im) {
    return extreme_outside_background<false>(im);
}

bool threshold_to_background(qor::image &im, double threshold) {
    auto &data = im.data();
    auto &bkgr = im.bkgr();
    for (std::uint64_t k = 0; k < data.count; ++k)
        if (double(data.data[k]) < threshold) {
            // Pixels already in the background are tested too; NaN compares false and stays as it
            // was.
            data.data[k] = 0;
            bkgr.data[k] = true;
        }
    return true;
}

qor::image *find_image_ignoring_case(qor::imagesList &list, const std::string &name) {
    const std::string wanted = to_lower(name);
    // Null entries are skipped, and of several matching names the first in list order wins.
    for (int k = 0; k < list.count(); ++k)
        if (qor::image *im = list.at(k); im && to_lower(im->name) == wanted)
            return im;
    return nullptr;
}
