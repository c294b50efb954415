#include "crw_internal.h"

#include "frame2d/read_function.h"

void crw_plane(const crw_decoder& d, qor::image& im, int colour) {
    const int nx = d.width / 2;
    im.recreate(nx, d.height / 2);
    float* values = im.data().data;
    for (int r = 0; r < d.height; ++r) {
        // Each raw row holds two colours, one on even columns, one on odd.
        const int first = d.colour(r, 0) == colour ? 0 : d.colour(r, 1) == colour ? 1 : -1;
        if (first < 0)
            continue;
        const std::uint16_t* src = d.raw.data + std::size_t(r) * std::size_t(d.width) + first;
        float* dst = values + std::size_t((d.height - 1 - r) / 2) * std::size_t(nx);
        for (int x = 0; x < nx; ++x)
            dst[x] = float(src[2 * x]);
    }
}

void crw_plane_add(const crw_decoder& d, qor::image& im, int colour) {
    const int nx = im.nx;
    float* values = im.data().data;
    for (int y = 0; y < im.ny; ++y) {
        // The plane's row y is the last raw row of the colour that lands on it.
        for (int r = d.height - 1 - 2 * y; r >= 0 && r >= d.height - 2 - 2 * y; --r) {
            const int first = d.colour(r, 0) == colour ? 0 : d.colour(r, 1) == colour ? 1 : -1;
            if (first < 0)
                continue;
            const std::uint16_t* src = d.raw.data + std::size_t(r) * std::size_t(d.width) + first;
            float* dst = values + std::size_t(y) * std::size_t(nx);
            for (int x = 0; x < nx; ++x)
                dst[x] += float(src[2 * x]);
            break;
        }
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
