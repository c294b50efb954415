/*
 * Simulates a camera sensor that turns light in counts into recorded images, dark frames and flat
 * fields. The fixed pattern (response, dark signal, hot pixels) depends on the seed and the pixel
 * alone, so it is the same in all three kinds of frame and cancels when an image is corrected with
 * the other two. Noise is added on top, scaled by the variance methods and drawn per stream.
 * Values are hashed, not drawn in sequence, so the row bands can run in parallel.
 */
#include "scene_sensor.h"

#include "scene_geometry.h"
#include "scene_paint.h"

#include <cmath>

namespace samples::detail {

namespace {

// Streams of the sensor's own random numbers.
enum : std::uint64_t { response_stream = 1, column_stream, hot_stream, hot_level_stream };

} // namespace

sensor_model::sensor_model(int nx, int ny, bool pattern, bool noisy, std::uint64_t seed)
    : nx_(nx), ny_(ny), pattern_(pattern), noisy_(noisy), seed_(seed) {}

double sensor_model::response(int x, int y) const {
    if (!pattern_)
        return 1;
    // Vignetting falls off to 82 % in the corners; each pixel's own response
    // scatters by 1 % about a gentle slope across the chip.
    const double sx = (x - nx_ / 2.0) / (nx_ / 2.0), sy = (y - ny_ / 2.0) / (ny_ / 2.0);
    const double vignetting = 1 - 0.09 * (sx * sx + sy * sy);
    // Widened before multiplying, so the pixel's index cannot overflow an int.
    const std::uint64_t k = std::uint64_t(y) * nx_ + x;
    const double own = 1 + 0.01 * hashed_gaussian(seed_ * 16 + response_stream, k);
    return vignetting * own * (1 + 0.015 * sx - 0.01 * sy);
}

double sensor_model::dark_current(int x, int y) const {
    if (!pattern_)
        return 0;
    // A few hot pixels in a thousand.
    const std::uint64_t k = std::uint64_t(y) * nx_ + x;
    double current = 12;
    if (hashed_uniform(seed_ * 16 + hot_stream, k) < 0.003)
        current += 50 + 750 * hashed_uniform(seed_ * 16 + hot_level_stream, k);
    return current;
}

double sensor_model::dark(int x, int y) const {
    if (!pattern_)
        return 0;
    // Bias with a slope across the chip and a pattern of columns.
    const double columns = 3 * hashed_gaussian(seed_ * 16 + column_stream, std::uint64_t(x));
    return 320 + 25.0 * x / nx_ + columns + dark_current(x, y);
}

double sensor_model::variance(double photo, int x, int y) const {
    if (!noisy_)
        return 0;
    // Shot noise is counted in electrons, and the bias has none, so only light and dark current
    // enter. Light of 10000 counts on an ordinary pixel gives 40048 electrons; with 144 for read
    // noise, over 16 * 64, that is a variance of about 39 counts².
    const double electrons = (std::max(photo, 0.0) + dark_current(x, y)) * gain_;
    return (electrons + read_noise_ * read_noise_) / (gain_ * gain_ * frames_);
}

double sensor_model::dark_frame_variance(int x, int y) const {
    if (!noisy_)
        return 0;
    const double electrons = dark_current(x, y) * gain_;
    return (electrons + read_noise_ * read_noise_) / (gain_ * gain_ * dark_frames_);
}

double sensor_model::flat_relative_variance(int x, int y) const {
    if (!noisy_ || !pattern_)
        return 0;
    const double light = flat_level_ * response(x, y);
    const double electrons = light * gain_;
    // Read noise counts twice because the flat field has a dark signal taken off. Dividing by
    // light squared makes the variance relative; flat_field multiplies it back.
    return (electrons + 2 * read_noise_ * read_noise_) / (gain_ * gain_ * flat_frames_) /
           (light * light);
}

double sensor_model::noise(double variance, std::uint64_t stream, int x, int y) const {
    if (!noisy_ || variance <= 0)
        return 0;
    const std::uint64_t k = std::uint64_t(y) * nx_ + x;
    // Pattern seeds are seed * 16 + 1 to 4, and these start at seed * 1024 + 64, which keeps the
    // two apart. Streams should stay below 1024, or seed 1 with stream 1024 would repeat seed 2
    // with stream 0.
    return std::sqrt(variance) * hashed_gaussian(seed_ * 1024 + 64 + stream, k);
}

float_store sensor_model::image(const std::function<double(int, int)> &photo,
                                std::uint64_t stream) const {
    float_store out(nx_, ny_);
    for_rows(ny_, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < nx_; ++x) {
                // photo is called from several threads at once, so it must not change shared
                // state. Noise follows the light after the response, so dim corners get less of
                // it.
                const double light = photo(x, y) * response(x, y);
                out(x, y) = float(light + dark(x, y) + noise(variance(light, x, y), stream, x, y));
            }
    });
    return out;
}

float_store sensor_model::dark_frame(std::uint64_t stream) const {
    float_store out(nx_, ny_);
    for_rows(ny_, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < nx_; ++x)
                out(x, y) = float(dark(x, y) + noise(dark_frame_variance(x, y), stream, x, y));
    });
    return out;
}

float_store sensor_model::flat_field(std::uint64_t stream) const {
    float_store out(nx_, ny_);
    for_rows(ny_, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < nx_; ++x) {
                // The same response as in image, so dividing by it removes the pattern: light of
                // 10000 at response 0.82 records 8200 over a flat of 16400, which is 0.5, as at
                // full response.
                const double light = flat_level_ * response(x, y);
                out(x, y) = float(
                    light + noise(flat_relative_variance(x, y) * light * light, stream, x, y));
            }
    });
    return out;
}

} // namespace samples::detail
