#include "algorithms/core/ring_probes.h"

#include <algorithm>
#include <cstdint>

namespace {

const int not_empty = 1000;

// Calls f(column, row) for each pixel of the ring that lies inside an nx by ny
// image: its top and bottom rows, then its left and right columns between them.
// Coordinates are 64-bit so that no sum of x and r overflows.
template <class F>
void for_ring(int nx, int ny, std::int64_t x, std::int64_t y, std::int64_t r, F f) {
    const std::int64_t x0 = std::max<std::int64_t>(x - r, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + r, nx - 1);
    auto row = [&](std::int64_t yy) {
        if (yy >= 0 && yy < ny)
            for (std::int64_t xx = x0; xx <= x1; ++xx)
                f(int(xx), int(yy));
    };
    row(y - r);
    if (r != 0)
        row(y + r);
    const std::int64_t y0 = std::max<std::int64_t>(y - r + 1, 0);
    const std::int64_t y1 = std::min<std::int64_t>(y + r - 1, ny - 1);
    auto column = [&](std::int64_t xx) {
        if (xx >= 0 && xx < nx)
            for (std::int64_t yy = y0; yy <= y1; ++yy)
                f(int(xx), int(yy));
    };
    column(x - r);
    if (r != 0)
        column(x + r);
}

// Sum of the ring's values inside the image, over the pixels that `take` accepts.
template <class Take>
std::int64_t ring_sum(const int_store& data, int x, int y, std::int64_t r, Take take) {
    std::int64_t sum = 0;
    for_ring(data.size[0], data.size[1], x, y, r, [&](int xx, int yy) {
        if (take(xx, yy))
            sum += data(xx, yy);
    });
    return sum;
}

template <class Take>
int first_empty_ring(const int_store& data, int x, int y, int limit, int start, Take take) {
    const std::int64_t last = std::int64_t(limit) + 1;
    for (std::int64_t r = std::min<std::int64_t>(last, start); r <= last; ++r)
        if (ring_sum(data, x, y, r, take) == 0)
            return int(r);
    return not_empty;
}

auto every_pixel() {
    return [](int, int) { return true; };
}

// Processed pixels; none when the masks do not fit the store.
auto processed_pixels(const int_store& data, const bool_store& bkgr, const bool_store& roi) {
    const bool fit = algo::masks_fit(data, bkgr, roi);
    return [fit, &bkgr, &roi](int xx, int yy) {
        return fit && algo::processed(bkgr(xx, yy), roi(xx, yy));
    };
}

} // namespace

void ring_max_min(const float_store& data, int x, int y, int r1, int r2, float& value) {
    float result = 1e30f;
    for (std::int64_t r = r1; r < r2; r += 2) {
        float ring_max = -1e30f;
        for_ring(data.size[0], data.size[1], x, y, r, [&](int xx, int yy) {
            const float v = data(xx, yy);
            if (v > ring_max)
                ring_max = v;
        });
        if (ring_max < result)
            result = ring_max;
    }
    value = result;
}

void ring_is_empty(const int_store& data, int x, int y, int r, int& value) {
    value = ring_sum(data, x, y, r, every_pixel()) == 0 ? r : not_empty;
}

void ring_is_empty_masked(const int_store& data, const bool_store& bkgr, const bool_store& roi,
                          int x, int y, int r, int& value) {
    value = ring_sum(data, x, y, r, processed_pixels(data, bkgr, roi)) == 0 ? r : not_empty;
}

void empty_ring_radius(const int_store& data, int x, int y, int limit, int start, int& value) {
    value = first_empty_ring(data, x, y, limit, start, every_pixel());
}

void empty_ring_radius_masked(const int_store& data, const bool_store& bkgr, const bool_store& roi,
                              int x, int y, int limit, int start, int& value) {
    value = first_empty_ring(data, x, y, limit, start, processed_pixels(data, bkgr, roi));
}
