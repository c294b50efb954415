#pragma once

// The two alignment procedures: measure the displacement field of the
// distorted image over one or several levels and resample it onto the reference.
#include "fenwa/cell_aligner.h"
#include "fenwa/fenwa_params.h"

#include <memory>
#include <vector>

namespace fenwa {

// Both procedures hand back a new image and a new field, owned by the record.
void fenwa_multiscale_align(fenwa_params &p, fenwa_result &r);
void fenwa_pyramid_align(fenwa_params &p, fenwa_result &r);

// Background level, background image and flat field, in that order.
void apply_corrections(const fenwa_params &p, bitmap &reference, bitmap &distorted);

// Levels of halved images measured with one cell size; level 0 is the finest.
class fenwa_pyramid {
  public:
    explicit fenwa_pyramid(bool warp_bilinear = false) : warp_bilinear_(warp_bilinear) {}

    void init(qor::image_size size, int cell, int step, int levels, bool phase, bool high_pass,
              bool optical_flow, bool symmetric);
    void init_from_params(const fenwa_params &p);
    void allocate();
    void build_levels();
    void align_levels();
    void align_images(fenwa_params &p, fenwa_result &r);
    // After init for their size: the field of the distorted bitmap into the
    // maps' third map, scales the step. Another size raises qor::IndexError.
    void align_bitmaps(const bitmap &reference, const bitmap &distorted, displacement_maps &maps);
    // The same, then the distorted bitmap warped by that field into out, and
    // out divided by the reference when asked.
    void align_and_warp(const bitmap &reference, const bitmap &distorted, bitmap &out,
                        displacement_maps &maps, bool divide);

    bitmap reference0, distorted0;
    int nx = 0, ny = 0;
    std::vector<std::unique_ptr<cell_aligner>> aligners;
    std::vector<bitmap> references, distorteds, warped;
    std::vector<masked_vector_map> accumulated, measured;
    int cellSize = 16, stepSize = 8, levels = 1;
    bool phaseConvolve = true, highPass = true, opticalFlow = true, symmetric = true;

  private:
    bool warp_bilinear_;
    void warp(int level, const masked_vector_map &field);
    void compensate(const fenwa_params &p, masked_vector_map &field, fenwa_result &r);
};

} // namespace fenwa
