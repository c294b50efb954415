#include "crw_internal.h"

#include "frame2d/read_function.h"

#include <algorithm>

namespace {

// The raw row that gives the plane's row y of the colour: the later of the
// two raw rows that land on it holding the colour; null when neither does.
const std::uint16_t* crw_plane_source(const crw_decoder& d, int y, int colour) {
    for (int r = d.height - 1 - 2 * y; r >= 0 && r >= d.height - 2 - 2 * y; --r) {
        const int first = d.colour(r, 0) == colour ? 0 : d.colour(r, 1) == colour ? 1 : -1;
        if (first >= 0)
            return d.raw.data + std::size_t(r) * std::size_t(d.width) + first;
    }
    return nullptr;
}

} // namespace

void crw_plane(const crw_decoder& d, qor::image& im, int colour) {
    const int nx = d.width / 2;
    // Made without clearing the values: every row is written below, with
    // zeros where no raw row of the colour lands.
    im.create({nx, d.height / 2}, true, true, true, 5);
    float* values = im.data().data;
    for (int y = 0; y < im.ny; ++y) {
        float* dst = values + std::size_t(y) * std::size_t(nx);
        const std::uint16_t* src = crw_plane_source(d, y, colour);
        if (!src) {
            std::fill(dst, dst + nx, 0.0f);
            continue;
        }
        for (int x = 0; x < nx; ++x)
            dst[x] = float(src[2 * x]);
    }
}

void crw_plane_add(const crw_decoder& d, qor::image& im, int colour) {
    const int nx = im.nx;
    float* values = im.data().data;
    for (int y = 0; y < im.ny; ++y) {
        const std::uint16_t* src = crw_plane_source(d, y, colour);
        if (!src)
            continue;
        float* dst = values + std::size_t(y) * std::size_t(nx);
        for (int x = 0; x < nx; ++x)
            dst[x] += float(src[2 * x]);
    }
}

void read_crw(qor::image& im, const std::string& path) {
    crw_decoder d;
    open_crw(d, path);
    crw_plane(d, im, 1);
    im.info.name = path;
    im.data().name = "CRW";
    crw_plane_add(d, im, 0);
    crw_plane_add(d, im, 3);
}

qor::image* read_crw_file(qor::imagesList& list, const std::string& path, qor::qorRect) {
    return read_new_image(list, [&](qor::image& im) { read_crw(im, path); });
}

void ext_crw_reader::read_image(qor::image& im, const std::string& path) {
    read_crw(im, path);
}
