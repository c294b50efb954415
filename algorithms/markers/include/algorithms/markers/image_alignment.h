#pragma once
// Alignment of an image onto a reference image by the markers painted on the
// model: the marker lists are paired (by position, LINK or the move-rotate
// search), forward_map is fitted from reference to image positions and
// inverse_map back, and the image, its masks and its markers are warped into
// the reference frame. The maps stay set afterwards.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

#include <string>

// Aligns data, bkgr, roi and markers onto the frame of ref_markers; the other
// reference stores are not read.
// - fixed: 0 to 3, the first `fixed` markers of both lists correspond in
//   order (3: three and more); 4: every marker corresponds to the marker at
//   the same position in the other list.
// - law (unless fixed is 4): 1 LINK, 2 move-rotate; any other refuses as a
//   failed LINK search.
// - window: pairing radius in pixels. terms: 0 (identity), 3, 6 or 10, lowered
//   to what the pairs allow (10 needs 10 pairs, 6 needs 6, 3 needs 3).
// - show_errors: unless quiet_mode, show the fit's report as a Yes/No
//   question; No sets *terminated to 1 and asks whether to terminate, and No
//   to that sets it back to 0; either way nothing is warped.
// - skip: do nothing at all. macro: with 10 terms also fit cubic_fit,
//   quadratic_fit and affine_fit and let the warp blend them.
// One marker each shifts by the first pair, two turn about the first pairs'
// midpoints. True only when the image was warped; every refusal leaves the
// image, masks and markers unchanged and shows its text unless quiet_mode.
// The names appear in the report cut before an "_al" that starts within
// their first 77 characters.
//
// With `outcome`, what the call did, so that a run without a user can report it:
// the pairs and term count of the map and forward_map's residuals at the
// pairs (those of the report), or the text of the refusal, shown or not, and
// whether it refused for the number of markers or pairs. `in_place` when the
// markers already coincide with the reference's, so nothing was moved.
struct alignment_fit {
    int pairs = 0, terms = 0;
    double mean = 0, rms = 0, largest = 0; // pixels
    const char *refusal = nullptr;
    bool by_count = false, in_place = false;
};
bool align_images(float_store &data, bool_store &bkgr, bool_store &roi,
                  qor::markersArray &markers, const float_store &ref_data,
                  const bool_store &ref_bkgr, const bool_store &ref_roi,
                  const qor::markersArray &ref_markers, int fixed, int law, int window, int terms,
                  int show_errors, int skip, int *terminated, std::string name,
                  std::string ref_name, bool macro, alignment_fit *outcome = nullptr);

// The older form that carries only the background mask (apply_forward_map_bkgr)
// and moves the markers through forward_map refitted from image to reference
// positions; markers that land outside the image go to (0, 0). Up to 10
// markers need fixed = 3; 10 terms need 20 pairs and 6 need 12. The report
// is always asked and every message shown, whatever quiet_mode says;
// map_term_count and inverse_map stay as they were. The last parameter has no
// effect.
void align_images_bkgr(float_store &data, bool_store &bkgr, qor::markersArray &markers,
                       const float_store &ref_data, const bool_store &ref_bkgr,
                       const qor::markersArray &ref_markers, int fixed, int law, int window,
                       int terms, int unused);

// Fits forward_map and inverse_map between the two lists as align_images_bkgr
// pairs them, without touching an image, and gives the pair count and the
// mean, root-mean-square and largest residual of forward_map (all 0, the pair
// count untouched, until a fit is made). On failure both maps are the
// identity with map_term_count 3; 0 terms measures the identity and leaves
// map_term_count 0 with no inverse fit. Every message is shown.
void fit_alignment_maps(qor::markersArray markers, qor::markersArray ref_markers, int fixed,
                        int law, int window, int terms, int &pairs, float &mean, float &rms,
                        float &max);
