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

void read_crw(qor::image& im, const std::string& path) {
    crw_decoder d;
    open_crw(d, path);
    qor::image colour0, colour3;
    crw_plane(d, colour0, 0);
    crw_plane(d, im, 1);
    crw_plane(d, colour3, 3);
    im.info.name = path;
    im.data().name = "CRW";
    im.add_image(colour0);
    im.add_image(colour3);
}

qor::image* read_crw_file(qor::imagesList& list, const std::string& path, qor::qorRect) {
    return read_new_image(list, [&](qor::image& im) { read_crw(im, path); });
}

void ext_crw_reader::read_image(qor::image& im, const std::string& path) {
    read_crw(im, path);
}
