#pragma once

// The camera's sensor of the synthetic paint test: its bias, dark current and
// hot pixels, the lens's vignetting and the pixels' response, and the noise of
// the frames averaged into an image; the images, dark frames and flat fields
// it records.
#include "algorithms/core/mask_arithmetic.h"

#include <cstdint>
#include <functional>

namespace samples::detail {

class sensor_model {
  public:
    // pattern false: an ideal sensor (no dark signal, a uniform response);
    // noisy false: no noise in anything it records.
    sensor_model(int nx, int ny, bool pattern, bool noisy, std::uint64_t seed);

    // The share of the light a pixel records: vignetting times its response.
    double response(int x, int y) const;
    // The mean dark signal of a pixel, counts, and its part that has shot noise.
    double dark(int x, int y) const;
    double dark_current(int x, int y) const;

    // Variance (counts²) of an image's value at a pixel whose light gives
    // `photo` counts, of a dark frame's value, and the relative variance of
    // the flat field there.
    double variance(double photo, int x, int y) const;
    double dark_frame_variance(int x, int y) const;
    double flat_relative_variance(int x, int y) const;

    // An image of the light `photo` (counts per pixel at full response), a
    // dark frame, and the flat field of a uniform light with the dark signal
    // taken off; `stream` makes the noise of each image its own.
    float_store image(const std::function<double(int, int)> &photo, std::uint64_t stream) const;
    float_store dark_frame(std::uint64_t stream) const;
    float_store flat_field(std::uint64_t stream) const;

  private:
    double noise(double variance, std::uint64_t stream, int x, int y) const;

    int nx_, ny_;
    bool pattern_, noisy_;
    std::uint64_t seed_;
    // Electrons per count, read noise in electrons, frames averaged into each
    // image, dark frame and flat field, and the flat field's light in counts.
    double gain_ = 4, read_noise_ = 12;
    int frames_ = 64, dark_frames_ = 256, flat_frames_ = 256;
    double flat_level_ = 20000;
};

} // namespace samples::detail
