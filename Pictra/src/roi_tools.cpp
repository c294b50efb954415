// The ROI mask edits of the view's tools: the full test, the inversion and the
// polygon fill over a grid of edge crossings.
#include "pictra/roi_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

std::size_t pixel_count(const qor::arrayStore<bool, 2>& mask) {
    return std::size_t(std::max(mask.size[0], 0)) * std::size_t(std::max(mask.size[1], 0));
}

// One byte per pixel of the polygon's crossings: the low bit their parity, the
// second bit that an edge passes the pixel at all.
constexpr std::uint8_t crossing_parity = 1, crossing_edge = 2;

} // namespace

bool roi_is_full(qor::image& im) {
    const qor::arrayStore<bool, 2>& roi = im.roi();
    const std::size_t n = pixel_count(roi);
    return n == 0 || std::memchr(roi.data, 0, n) == nullptr;
}

void invert_roi(qor::image& im) {
    qor::arrayStore<bool, 2>& roi = im.roi();
    bool* flags = roi.data;
    const std::size_t n = pixel_count(roi);
    for (std::size_t i = 0; i < n; ++i)
        flags[i] = !flags[i];
}

void fill_polygon(qor::image& im, std::vector<ui::point>& vertices, ui::point seed) {
    if (vertices.size() < 3)
        return;
    const int nx = im.nx, ny = im.ny;
    // One pixel in from the border; an image too small for that keeps the coordinate.
    for (ui::point& p : vertices) {
        if (nx - 2 >= 1)
            p.x = std::clamp(p.x, 1, nx - 2);
        if (ny - 2 >= 1)
            p.y = std::clamp(p.y, 1, ny - 2);
    }
    if (roi_is_full(im))
        im.fill_roi(false);
    if (nx <= 0 || ny <= 0)
        return;

    std::vector<std::uint8_t> crossings(std::size_t(nx) * std::size_t(ny), 0);
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        ui::point a = vertices[i], b = vertices[(i + 1) % n];
        if (a.y > b.y)
            std::swap(a, b);
        if (a.y == b.y)
            continue; // a horizontal edge crosses no row
        const double slope = double(b.x - a.x) / double(b.y - a.y);
        // Rows and columns off the image (only an image too small to clamp into) count nothing.
        const int first = std::max(a.y, 0), last = std::min(b.y, ny);
        for (int r = first; r < last; ++r) {
            const double x = a.x + std::trunc((r - a.y) * slope);
            if (x < 0.0 || x >= double(nx))
                continue;
            std::uint8_t& c = crossings[std::size_t(x) + std::size_t(r) * std::size_t(nx)];
            c = std::uint8_t((c ^ crossing_parity) | crossing_edge);
        }
    }

    // The parity left of the seed tells whether the seed lies inside.
    bool start = true;
    if (seed.x >= 0 && seed.y >= 0 && seed.y < ny) {
        const std::uint8_t* row = crossings.data() + std::size_t(seed.y) * std::size_t(nx);
        for (int c = std::min(seed.x, nx - 1); c >= 0; --c)
            if (row[c] & crossing_parity)
                start = !start;
    }

    bool* roi = im.roi().data;
    for (int r = 0; r < ny; ++r) {
        const std::uint8_t* row = crossings.data() + std::size_t(r) * std::size_t(nx);
        bool* flags = roi + std::size_t(r) * std::size_t(nx);
        bool f = start;
        for (int c = 0; c < nx; ++c) {
            const std::uint8_t g = row[c];
            f ^= (g & crossing_parity) != 0;
            flags[c] = flags[c] || f || g != 0;
        }
    }
}
