/*
 * Turns the document's resected image into RGB bytes and keeps them in one program-wide state.
 * UpdateBackdrop chooses between keeping, rebuilding and emptying those pixels. A digest over the
 * image's size, values and masks tells it whether the same image object was changed in place.
 */
#include "orvex/backdrop.h"
#include "orvex/field_draw.h"
#include "orvex/orvex_doc.h"

#include "api/image.h"

#include <algorithm>
#include <cstring>

namespace {

// FNV-1a over the bytes.
std::uint64_t mix(std::uint64_t h, const void* data, std::size_t bytes) {
    // The hash so far comes in as `h`, so several blocks can be chained into one digest.
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

unsigned char channel_byte(double c) { return static_cast<unsigned char>(std::clamp(c * 255, 0.0, 255.0)); }

void forget(backdrop_state& b) {
    b.pixels.clear();
    b.width = b.height = 0;
    b.image = nullptr;
    b.digest = 0;
}

void build(backdrop_state& b, const qor::image& im) {
    b.changed = true;
    b.image = &im;
    b.width = im.nx;
    b.height = im.ny;
    b.digest = image_digest(im);
    palette colours = copy_global_palette();
    // The range is set on the copy, so the global palette keeps its own.
    colours.set_range(im.min_value(), im.max_value());
    b.pixels.clear();
    b.pixels.resize(3, im.nx, im.ny);
    const qor::arrayStore<float, 2>& values = im.data_const();
    RGBA c;
    for (int i = 0; i < im.ny; ++i) {
        // Source rows lie stride[1] floats apart, which need not equal nx, while the output rows
        // are packed at 3 * nx bytes.
        const float* row = values.data + std::size_t(i) * std::size_t(values.stride[1]);
        unsigned char* out = b.pixels.data + std::size_t(i) * 3 * std::size_t(im.nx);
        for (int j = 0; j < im.nx; ++j) {
            colours.color_at(row[j], c);
            out[3 * j] = channel_byte(c.red);
            out[3 * j + 1] = channel_byte(c.green);
            out[3 * j + 2] = channel_byte(c.blue);
        }
    }
}

} // namespace

backdrop_state& backdrop() {
    static backdrop_state state;
    return state;
}

std::uint64_t image_digest(const qor::image& im) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The size goes in first, so that 2 x 3 and 3 x 2 images with the same values differ.
    const int size[2] = {im.nx, im.ny};
    h = mix(h, size, sizeof size);
    if (im.data_store && im.data_store->data)
        h = mix(h, im.data_store->data, im.data_store->count * sizeof(float));
    for (const qor::arrayStore<bool, 2>* mask : {im.bkgr_store, im.roi_store})
        if (mask && mask->data)
            h = mix(h, mask->data, mask->count * sizeof(bool));
    return h;
}

void OrvexDoc::UpdateBackdrop() {
    backdrop_state& b = backdrop();
    const qor::image* im = resected_image;
    if (im && !(im->data_store && im->data_store->data))
        im = nullptr; // nothing to show
    // Pixels held without an image address fail this test and are dropped below; a later call then
    // finds them empty and builds.
    if (im && (b.image || b.pixels.empty())) {
        // The same image changed in place is made anew too.
        if (im == b.image && im->nx == b.width && im->ny == b.height && image_digest(*im) == b.digest)
            return;
        build(b, *im);
        return;
    }
    forget(b);
}
