#pragma once
// Correspondence between a pattern marker set and an image marker set that
// differ by an unknown shift, rotation and scale, with markers missing or
// extra on either side and lists in any order.
//
// LINK tries every image triangle similar enough to three well-spread pattern
// markers; link_move_rotate sweeps rotations about a centre and shifts
// instead. Both refine the best pairing with maps of growing order. They use
// forward_map as their working map and leave in it the last map they set.
// Not reentrant.

#include <span>

// Pairs the pattern markers with image markers. window: pairing radius in
// pixels. fixed (0 to 3, 3 meaning 3 and more): the first `fixed` markers of
// both lists correspond in that order. Each list may hold markers within 0.01
// px of their successor; these share the successor's partner.
//
// Either count 0: true, nothing written. Otherwise paired[i] is cleared for
// every pattern marker; on success paired[i] = 1 for each pattern marker with
// a partner, whose position and weight go to partner_x/y/weight[i]
// (untouched for the others), and result_count = pattern_count. False when
// the search fails: base markers that coincide or lie on one line (with a
// message unless quiet_mode is set), a list of one marker, a list whose
// markers all coincide, too few markers for `fixed` or for the base
// markers. Arrays shorter than their counts raise qor::IndexError.
bool LINK(std::span<const double> pattern_x, std::span<const double> pattern_y,
          std::span<const double> pattern_weight, int pattern_count,
          std::span<const double> image_x, std::span<const double> image_y,
          std::span<const double> image_weight, int image_count, std::span<unsigned char> paired,
          int window, std::span<double> partner_x, std::span<double> partner_y,
          std::span<double> partner_weight, int &result_count, int fixed);

// As LINK, with a sweep of 50 rotations of about -20 to +20 degrees about the
// weighted centroids (fixed 0), the first markers (fixed 1) or the fixed pair
// nearer the pattern's weighted centroid (fixed 2, one rotation, from the two
// fixed pairs), each with shifts of -16 to 20 px in steps of 2 on both axes.
bool link_move_rotate(std::span<const double> pattern_x, std::span<const double> pattern_y,
                      std::span<const double> pattern_weight, int pattern_count,
                      std::span<const double> image_x, std::span<const double> image_y,
                      std::span<const double> image_weight, int image_count,
                      std::span<unsigned char> paired, int window, std::span<double> partner_x,
                      std::span<double> partner_y, std::span<double> partner_weight,
                      int &result_count, int fixed);

// One pairing through forward_map (evaluated with `terms` terms): each pattern
// marker in order is carried through the map and paired with its nearest
// image marker when that one is free and at most limit2 (squared pixels)
// away; a taken nearest marker leaves the pattern marker unpaired. With 6
// pairs or more, forward_map becomes the `terms`-term fit from the carried
// positions to their partners, rms its root-mean-square residual (unchanged
// when the residuals cannot be measured), and when pairs^4 / sqrt(max(rms,
// 1e-4)) is above best_score the pairing becomes the best: best_score,
// best_count and the first best_count entries of the index arrays (pattern
// index, image index) are written. Fewer than 6 pairs change nothing.
void link_score_pairs(int terms, double limit2, int pattern_count,
                      std::span<const double> pattern_x, std::span<const double> pattern_y,
                      int image_count, std::span<const double> image_x,
                      std::span<const double> image_y, int &best_count,
                      std::span<int> pattern_index, std::span<int> image_index, double &rms,
                      double &best_score);
