// The unregistered bodies with logic of their own: clearing, drawing shapes,
// the soft focus blend and the double-size interpolation.
#include "tarnis/operations/unregistered_operations.h"

#include "image_recreate.h"
#include "tarnis/dialogs/adaptive_filter_dialogs.h"
#include "tarnis/dialogs/pattern_dialogs.h"
#include "unregistered_body.h"

#include "algorithms/core/circle_offsets.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/image_patterns.h"
#include "algorithms/core/morph_int.h"
#include "algorithms/markers/automark_variants.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using tarnis::operation_body;
using tarnis::plain_body;

namespace {

// Values 0, no background, everything in the ROI; the markers stay.
void clear_pixels(qor::image &im) {
    // The markers are left to the callers: op_clear_image drops them after this call,
    // op_draw_gauss_shape keeps them.
    im.data().fill(0.0f);
    im.bkgr().fill(false);
    im.roi().fill(true);
}

// The image's centre shown before the dialog.
struct show_centre {
    // Integer halves, so 512 by 301 gives 256 and 150. Only m_icx and m_icy are filled here; the
    // drawing reads m_cx and m_cy.
    void operator()(CGaussShape &d, const qor::image &im) const {
        d.m_icx = im.data_const().size[0] / 2;
        d.m_icy = im.data_const().size[1] / 2;
    }
};

// m_amp into the pixels of the shape that are processed and inside the image.
template <void (*Offsets)(int, std::vector<int> &, std::vector<int> &)>
bool draw_shape(qor::imagesList &list, int max_radius) {
    plain_body<CGaussShape>(
        list,
        [max_radius](const CGaussShape &d, qor::image &im) {
            const int nx = im.data_const().size[0], ny = im.data_const().size[1];
            // Half of m_d, rounded: 9 gives int(4.5 + 0.5) = 5 and 8 gives 4. Zero and negative
            // values end at 1.
            const int r = std::clamp(int(0.5f * d.m_d + 0.5f), 1, max_radius);
            // The centre stays one pixel off the edge, 1 to 510 for a width of 512. The inner max
            // keeps the upper bound from falling below the lower one on images narrower than 3,
            // which std::clamp does not allow.
            const int cx = std::clamp(int(d.m_cx + 0.5f), 1, std::max(1, nx - 2));
            const int cy = std::clamp(int(d.m_cy + 0.5f), 1, std::max(1, ny - 2));
            std::vector<int> dx, dy;
            Offsets(r, dx, dy);
            auto &data = im.data();
            const auto &bkgr = im.bkgr_const();
            const auto &roi = im.roi_mask();
            for (std::size_t k = 0; k < dx.size(); ++k) {
                const int x = cx + dx[k], y = cy + dy[k];
                // The bounds come first because the masks may only be read inside the image: a
                // centre at 1 with radius 5 reaches x = -4.
                if (x >= 0 && x < nx && y >= 0 && y < ny && !bkgr(x, y) && roi(x, y))
                    data(x, y) = d.m_amp;
            }
        },
        tarnis::no_keep{}, show_centre{});
    return true;
}

} // namespace

bool op_clear_image(qor::imagesList &list) {
    operation_body body(list);
    if (qor::image *im = body.image()) {
        // Recorded before the clearing, so that the undo step holds the old pixels and markers.
        body.record_change();
        body.run([&] {
            clear_pixels(*im);
            im->markers.clear();
        });
    }
    return true;
}

bool op_clear_markers(qor::imagesList &list) {
    operation_body body(list);
    if (qor::image *im = body.image()) {
        // This copies the whole list into the undo step, so it has to run while the markers are
        // still there.
        tarnis::record_markers_change(body);
        body.run([&] { markers_clear(im->markers); });
    }
    return true;
}

bool op_draw_gauss_shape(qor::imagesList &list) {
    plain_body<CGaussShape>(
        list,
        [](const CGaussShape &d, qor::image &im) {
            // Unlike the circle and the disc, which draw over the image, this shape starts from an
            // emptied one.
            clear_pixels(im);
            draw_gauss_shape(im.data(), d.m_cx, d.m_cy, d.m_d, d.m_amp);
        },
        tarnis::no_keep{}, show_centre{});
    return true;
}

bool op_draw_circle(qor::imagesList &list) {
    return draw_shape<circle_outline_offsets>(list, 1024);
}

bool op_draw_disc(qor::imagesList &list) {
    // From an m_d of 199 upward the disc no longer grows, as int(99.5 + 0.5) is already 100.
    return draw_shape<disc_offsets>(list, 100);
}

bool op_soft_focus_gauss(qor::imagesList &list) {
    plain_body<CSoftFocus>(list, [](const CSoftFocus &d, qor::image &im) {
        const auto &data = im.data_const();
        // gauss_filter works in place, so the blend below needs its own copy of the old values.
        const std::vector<float> unfiltered(data.data, data.data + data.count);
        // The diameter is not made odd here: 4 goes on as 4.001, where odd_diameter_f would give
        // 5.001.
        gauss_filter(im.data(), im.bkgr(), im.roi(), 1, float(d.m_diameter) + 0.001f);
        float *out = im.data().data;
        const bool *bkgr = im.bkgr_const().data;
        const bool *roi = im.roi_mask().data;
        // One index runs through pixels and masks alike. With m_fade 0.25, an old value of 100 and
        // a filtered 60 give 75 + 15 = 90; a fade of 0 brings the old value back.
        for (std::uint64_t k = 0; k < data.count; ++k)
            if (!bkgr[k] && roi[k])
                out[k] = (1 - d.m_fade) * unfiltered[k] + d.m_fade * out[k];
    });
    return true;
}

// Sizes of 3 or less would leave no pixel to interpolate, so they are refused
// before anything changes.
bool op_double_size_interpolation(qor::imagesList &list) {
    operation_body body(list);
    qor::image *im = body.image();
    if (!im)
        return true;
    const int nx = im->data_const().size[0], ny = im->data_const().size[1];
    if (nx <= 3 || ny <= 3) {
        body.message("Image is too small. Procedure is terminated");
        return true;
    }
    body.record_change();
    body.run([&] {
        // A full copy, because the image is recreated below and MorphInt still needs the old
        // pixels.
        const qor::image source(*im);
        const qor::file_info info = im->info;
        // The new size must stand before MorphInt fills it: 512 becomes 1018, and the smallest
        // accepted side, 4, becomes 2. The info is saved before this call and put back after it.
        tarnis::recreate_keeping_name(*im, 2 * nx - 6, 2 * ny - 6);
        im->info = info;
        MorphInt(source.data_const(), im->data());
    });
    return true;
}
