// The Edit menu's geometry: scaling with rotation, resizing, trimming and the
// ROI zoom of the current image.
#include "tarnis/operations/edit_operations.h"

#include "image_recreate.h"
#include "plain_body.h"
#include "tarnis/dialogs/geometry_dialogs.h"

#include "algorithms/core/image_crop.h"
#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/markers/image_resize.h"
#include "algorithms/markers/scale_rotate.h"

#include <algorithm>

using tarnis::operation_body;
using tarnis::plain_body;

namespace {

struct show_size {
    template <class Dialog> void operator()(Dialog &d, const qor::image &im) const {
        d.nx = im.nx;
        d.ny = im.ny;
    }
};

// The resamplers take sides from `smallest` to 16368 pixels (image_resize.h,
// image_crop.h) and refuse any other before touching their destination.
constexpr int largest_side = 16368;

bool resampler_takes(int nx, int ny, int smallest) {
    return nx >= smallest && ny >= smallest && nx <= largest_side && ny <= largest_side;
}

// Image Resize and Image Trim/Lengthen: the image is re-created at the new
// size in place, keeps its name and file information, and is filled from a
// copy of itself. A size the resampler refuses is refused before anything
// changes, with the resampler's message (it gets a destination of that size
// without a buffer, which it never reads), and the previous undo step stays.
template <class Resample>
void new_size_body(operation_body &body, int nx, int ny, int smallest, Resample resample) {
    qor::image &im = *body.image();
    if (!resampler_takes(nx, ny, smallest)) {
        const qor::image &c = im;
        float_store probe;
        probe.size[0] = nx;
        probe.size[1] = ny;
        bool_store probe_bkgr, probe_roi;
        qor::markersArray probe_markers;
        resample(c, probe, probe_bkgr, probe_roi, probe_markers);
        return;
    }
    body.record_change();
    body.run([&] {
        const qor::image c(im);
        tarnis::recreate_keeping_name(im, nx, ny);
        im.info = c.info;
        resample(c, im.data(), im.bkgr(), im.roi(), im.markers);
    });
}

} // namespace

void op_scale_rotate_shift(qor::imagesList &list) {
    plain_body<CSRS>(
        list,
        [](const CSRS &d, qor::image &im) {
            scale_rotate_shift(im.data(), im.bkgr(), im.roi(), im.markers, d.m_scx, d.m_scy,
                               d.m_alpha, d.m_shx, d.m_shy, d.interp);
        },
        tarnis::no_keep{}, show_size{});
}

// The dialog's angle turns the other way from the routine's.
void op_scale_rotate_relative(qor::imagesList &list) {
    plain_body<CSSR>(
        list,
        [](const CSSR &d, qor::image &im) {
            scale_rotate_relative(im.data(), im.bkgr(), im.roi(), im.markers, d.m_scx, d.m_scy,
                                  d.m_x1, d.m_y1, d.m_x2, d.m_y2, -d.m_alpha, d.interp);
        },
        tarnis::no_keep{}, show_size{});
}

void op_image_resize(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    CIRes dlg;
    show_size{}(dlg, *body.image());
    dlg.m_x_percent = dlg.m_y_percent = 100.0f;
    if (dlg.do_modal() != ui::IDOK)
        return;
    new_size_body(body, dlg.m_x_pixels, dlg.m_y_pixels, 3,
                  [&](const qor::image &c, float_store &data, bool_store &bkgr, bool_store &roi,
                      qor::markersArray &markers) {
                      ImageResize(c.data_const(), c.bkgr_const(), c.roi_mask(), c.markers, data,
                                  bkgr, roi, markers, dlg.m_int);
                  });
}

void op_image_trim_lengthen(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    CICrop dlg;
    show_size{}(dlg, *body.image());
    if (dlg.do_modal() != ui::IDOK)
        return;
    int nx = 0, ny = 0;
    crop_origin(dlg.nx, dlg.ny, dlg.m_x_pixels, dlg.m_y_pixels, dlg.m_relative, nx, ny);
    new_size_body(body, nx, ny, 10,
                  [&](const qor::image &c, float_store &data, bool_store &bkgr, bool_store &roi,
                      qor::markersArray &markers) {
                      ImageCrop(c.data_const(), c.bkgr_const(), c.roi_mask(), c.markers, data, bkgr,
                                roi, markers, dlg.m_hor, dlg.m_ver);
                  });
}

// The ROI's bounding box is enlarged about its centre to fill the image; the
// ROI is then the whole image. Without any ROI pixel there is nothing to zoom.
void op_zoom_roi(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    const int nx = im.nx, ny = im.ny;
    int x0 = nx + 10, x1 = -10, y0 = ny + 10, y1 = -10;
    const bool_store &roi = im.roi_mask();
    for (int y = 0; y < ny; ++y) {
        const bool *r = roi.row(y);
        for (int x = 0; x < nx; ++x)
            if (r[x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (!mask_any_clear(roi) || x1 < x0) {
        body.message("All Image is ROI.\nNo Zoom ROI Available!");
        return;
    }
    body.record_change();
    body.run([&] {
        im.roi().fill(true);
        const float s = std::min(float(nx) / float(x1 - x0 + 1), float(ny) / float(y1 - y0 + 1));
        scale_rotate_relative(im.data(), im.bkgr(), im.roi(), im.markers, s, s, (x0 + x1) * 0.5f,
                              (y0 + y1) * 0.5f, nx * 0.5f, ny * 0.5f, 0.0f, 2);
    });
}
