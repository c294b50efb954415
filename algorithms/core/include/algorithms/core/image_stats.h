#pragma once
// The summary statistics of one image in a plain record of 90 four-byte
// fields. Whole figures run over all nx ny pixels, active ones over the
// processed pixels (background false, ROI true); positions are a column X and
// a row Y from 0, and the first position in row order wins ties. The
// grey-level step q = whole maximum / 255.99 turns the 256 levels of the
// histogram measures back into intensities.

#include "algorithms/core/mask_arithmetic.h"

#include <cstdint>

// Field numbers in the comments, with the modes that write a field where not
// all do; a field outside its modes keeps what the caller put there.
struct image_stats {
    std::int32_t nx;                     // 0, all modes
    std::int32_t ny;                     // 1
    float sum;                           // 2, single-precision sum of all values
    float saturation;                    // 3, 100 sum / (nx ny max); 0 for max <= 1e-10
    float min;                           // 4
    std::int32_t min_x, min_y;           // 5, 6
    float max;                           // 7
    std::int32_t max_x, max_y;           // 8, 9
    float mean;                          // 10
    float deviation;                     // 11
    float linear_gain;                   // 12, max / (max - min); 0 for a difference <= 0.001
    float pdf_gain;                      // 13, modes 1, 2
    float active_percent;                // 14
    float active_min;                    // 15 (0 without active pixels, as 16 to 22)
    std::int32_t active_min_x;           // 16
    std::int32_t active_min_y;           // 17
    float active_max;                    // 18
    std::int32_t active_max_x;           // 19
    std::int32_t active_max_y;           // 20
    float active_mean;                   // 21
    float active_deviation;              // 22
    float active_linear_gain;            // 23, max / (active max - active min)
    float active_pdf_gain;               // 24, modes 1, 2
    float detrended_min;                 // 25, whole without trend, mode 2 (25 to 32)
    std::int32_t detrended_min_x;        // 26
    std::int32_t detrended_min_y;        // 27
    float detrended_max;                 // 28
    std::int32_t detrended_max_x;        // 29
    std::int32_t detrended_max_y;        // 30
    float detrended_mean;                // 31
    float detrended_deviation;           // 32
    float detrended_active_min;          // 33, active without trend, modes 0, 2 (33 to 40)
    std::int32_t detrended_active_min_x; // 34
    std::int32_t detrended_active_min_y; // 35
    float detrended_active_max;          // 36
    std::int32_t detrended_active_max_x; // 37
    std::int32_t detrended_active_max_y; // 38
    float detrended_active_mean;         // 39
    float detrended_active_deviation;    // 40
    std::int32_t pixel_count;            // 41
    std::int32_t active_count;           // 42
    float active_share;                  // 43, the same as 14
    std::int32_t zero_count;             // 44, pixels with |v| < 1e-6
    float zero_percent;                  // 45
    float entropy;                       // 46, modes 1, 2 (46 to 51, 54 to 57)
    float energy;                        // 47
    float active_entropy;                // 48
    float active_energy;                 // 49
    float entropy_threshold;             // 50, maximum-entropy threshold
    float equal_entropy_threshold;       // 51
    float moment_threshold;              // 52, mode 1 (52, 53, 58 to 88), times q
    float moment_upper;                  // 53, times q
    float histogram_mean;                // 54, times q
    float histogram_rms;                 // 55, times q
    float skewness;                      // 56
    float excess;                        // 57
    float frequent_mean;                 // 58, the background class, times q
    float grey_mean;                     // 59, times q
    float rare_mean;                     // 60, the foreground class, times q
    float rare_percent;                  // 61
    float overfall_max[3];               // 62 to 64, 3 x 3, 5 x 5, 7 x 7 windows
    float overfall_mean[3];              // 65 to 67
    float active_overfall_max[3];        // 68 to 70
    float active_overfall_mean[3];       // 71 to 73
    float row_scatter_min;               // 74, over the rows with more than 2 active pixels
    float row_scatter_max;               // 75
    float column_scatter_min;            // 76
    float column_scatter_max;            // 77
    float texture;                       // 78, in percent
    float plane_ao, plane_ax, plane_ay;  // 79 to 81, Z = Ao + Ax X + Ay Y
    float plane_rms;                     // 82
    std::int32_t plane_exit;             // 83, 7 ("by precision") for a fitted plane, else 0
    float active_plane_ao, active_plane_ax, active_plane_ay; // 84 to 86
    float active_plane_rms;                                  // 87
    std::int32_t active_plane_exit;                          // 88
    std::int32_t mode;                                       // 89, all modes
};
static_assert(sizeof(image_stats) == 360, "90 fields of four bytes");

// Every field 0; returns the record.
image_stats &clear_image_stats(image_stats &stats);

// Mode 0 ("easy and quick"): the plain figures and the active pixels without
// their plane. Mode 2 ("without trend") adds the whole image without its plane
// and the histogram figures. Mode 1 ("advanced") adds the histogram figures,
// the window and class measures, row and column scatter, texture and both
// planes. Masks of another shape than the data raise qor::DimError. The data
// is only read.
void image_summary_statistics(const float_store &data, const bool_store &bkgr,
                              const bool_store &roi, image_stats &stats, int mode);
