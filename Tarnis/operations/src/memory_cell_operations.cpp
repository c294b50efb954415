// The MC menu: the current image ("X") with the image put aside in MemoryCell
// ("M"). The cell is no part of the undo snapshot.
#include "tarnis/operations/memory_cell_operations.h"

#include "image_recreate.h"
#include "tarnis/dialogs/image_chooser.h"
#include "tarnis/operations/operation_body.h"
#include "tarnis/operations/operation_frame.h"

#include "algorithms/core/copy_bms.h"

#include <cmath>

namespace {

using tarnis::operation_body;

bool has_pixels(const qor::image &im) {
    return im.nx != 0 && im.ny != 0;
}

// The cell's three stores anew at the size, old contents freed.
void recreate_cell(int nx, int ny) {
    MemoryCell.data.resize(nx, ny);
    MemoryCell.bkgr.resize(nx, ny);
    MemoryCell.roi.resize(nx, ny);
}

void image_to_cell(qor::image &im) {
    recreate_cell(im.nx, im.ny);
    copy_bms(im.data(), im.bkgr(), im.roi(), im.markers, MemoryCell.data, MemoryCell.bkgr,
             MemoryCell.roi, MemoryCell.markers);
}

void cell_to_image(qor::image &im) {
    tarnis::recreate_keeping_name(im, MemoryCell.data.size[0], MemoryCell.data.size[1]);
    copy_bms(MemoryCell.data, MemoryCell.bkgr, MemoryCell.roi, MemoryCell.markers, im.data(),
             im.bkgr(), im.roi(), im.markers);
}

// What a body needs, checked in this order; the first failure is shown with
// the wait cursor ended.
enum needs { cell = 1, image = 2, same_size = 4 };

bool check(operation_body &body, int what) {
    const qor::image &im = *body.image();
    const char *failure = nullptr;
    if ((what & cell) && MemoryCell.is_free())
        failure = "Memory Cell is Free";
    else if ((what & image) && !has_pixels(im))
        failure = "No Current Image Available";
    else if ((what & same_size) &&
             (MemoryCell.data.size[0] != im.nx || MemoryCell.data.size[1] != im.ny))
        failure = "Different Dimensions";
    if (failure)
        body.message(failure);
    return !failure;
}

// The common steps: the change record first when the body changes X, the wait
// cursor, the checks, the snapshot, the work.
template <class Work>
void mc_body(qor::imagesList &list, int what, bool records_change, Work work) {
    operation_body body(list);
    if (!body.image())
        return;
    if (records_change)
        list.record_change(true, "");
    body.run([&] {
        if (!check(body, what))
            return;
        save_undo_snapshot(list);
        work(*body.image());
    });
}

// Every pixel, masks aside: the cell's value m and the image's x give the new
// value of the target store.
template <class Op> void combine(qor::image &im, float *(*target)(qor::image &, int), Op op) {
    const qor::arrayStore<float, 2> &x_store = im.data_const();
    const int nx = im.nx, ny = im.ny;
    for (int y = 0; y < ny; ++y) {
        const float *m = MemoryCell.data.row(y);
        const float *x = x_store.row(y);
        float *out = target(im, y);
        for (int k = 0; k < nx; ++k)
            out[k] = op(m[k], x[k]);
    }
}

float *cell_row(qor::image &, int y) {
    return MemoryCell.data.row(y);
}
float *image_row(qor::image &im, int y) {
    return im.data().row(y);
}

// The divisor in single precision against 1e-6, strictly below giving 0.
float quotient(float a, float b) {
    return std::fabs(b) < 1e-6f ? 0.0f : a / b;
}

template <class Op> void into_cell(qor::imagesList &list, Op op) {
    mc_body(list, cell | image | same_size, false,
            [&](qor::image &im) { combine(im, cell_row, op); });
}

template <class Op> void into_image(qor::imagesList &list, Op op) {
    mc_body(list, cell | image | same_size, true,
            [&](qor::image &im) { combine(im, image_row, op); });
}

} // namespace

void op_image_to_memory(qor::imagesList &list) {
    if (!list.current())
        return;
    dlgViewImage chooser(&list);
    if (chooser.do_modal() != ui::IDOK)
        return;
    mc_body(list, image, false, image_to_cell);
}

void op_current_to_memory(qor::imagesList &list) {
    mc_body(list, image, false, image_to_cell);
}

void op_memory_to_current(qor::imagesList &list) {
    mc_body(list, cell, true, cell_to_image);
}

void op_exchange_with_memory(qor::imagesList &list) {
    mc_body(list, cell | image, false, [](qor::image &im) {
        qor::arrayStore<float, 2> data(im.nx, im.ny);
        qor::arrayStore<bool, 2> bkgr(im.nx, im.ny), roi(im.nx, im.ny);
        qor::markersArray markers;
        copy_bms(im.data(), im.bkgr(), im.roi(), im.markers, data, bkgr, roi, markers);
        cell_to_image(im);
        recreate_cell(data.size[0], data.size[1]);
        copy_bms(data, bkgr, roi, markers, MemoryCell.data, MemoryCell.bkgr, MemoryCell.roi,
                 MemoryCell.markers);
    });
}

void op_memory_plus_current(qor::imagesList &list) {
    into_cell(list, [](float m, float x) { return x + m; });
}

void op_memory_minus_current(qor::imagesList &list) {
    into_cell(list, [](float m, float x) { return m - x; });
}

void op_memory_times_current(qor::imagesList &list) {
    into_cell(list, [](float m, float x) { return x * m; });
}

void op_memory_over_current(qor::imagesList &list) {
    into_cell(list, [](float m, float x) { return quotient(m, x); });
}

void op_current_minus_memory(qor::imagesList &list) {
    into_image(list, [](float m, float x) { return x - m; });
}

void op_current_over_memory(qor::imagesList &list) {
    into_image(list, [](float m, float x) { return quotient(x, m); });
}

void op_squared_deviation(qor::imagesList &list) {
    into_image(list, [](float m, float x) { return (x - m) * (x - m); });
}
