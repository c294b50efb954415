#include "algorithms/core/flip_rotate.h"

#include "algorithms/core/quiet_mode.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

bool needs_square(int regime) {
    return regime == 1 || regime == 2 || regime == 5 || regime == 6;
}

// A plain loop: GCC vectorises it for bytes, where std::reverse stays scalar.
template <class T>
void reverse_row(T* r, int nx) {
    for (int x = 0, half = nx / 2; x < half; ++x) {
        const T a = r[x], b = r[nx - 1 - x];
        r[x] = b;
        r[nx - 1 - x] = a;
    }
}

template <class T>
void half_turn(qor::arrayStore<T, 2>& s) {
    const int nx = s.size[0], ny = s.size[1];
    for (int y = 0; y < ny / 2; ++y) {
        T* a = s.row(y);
        T* b = s.row(ny - 1 - y);
        for (int x = 0; x < nx; ++x)
            std::swap(a[x], b[nx - 1 - x]);
    }
    if (ny % 2 == 1)
        reverse_row(s.row(ny / 2), nx);
}

template <class T>
void horizontal_flip(qor::arrayStore<T, 2>& s) {
    const int nx = s.size[0], ny = s.size[1];
    for (int y = 0; y < ny; ++y)
        reverse_row(s.row(y), nx);
}

template <class T>
void vertical_flip(qor::arrayStore<T, 2>& s) {
    const int nx = s.size[0], ny = s.size[1];
    for (int y = 0; y < ny / 2; ++y)
        std::swap_ranges(s.row(y), s.row(y) + nx, s.row(ny - 1 - y));
}

// R(x, y) = I(c(y), r(x)) on a square store, c and r the identity or the
// reversal n-1-i: the two quarter turns and the two transpositions. Built in
// tiles into the work buffer, then copied back. A tile spans few source rows:
// rows of a power-of-two width fall into one cache set, and more than 16 of
// them evict each other.
template <bool ReverseColumn, bool ReverseRow, class T>
void transposed(qor::arrayStore<T, 2>& s, T* work) {
    const int n = s.size[0];
    const T* src = s.data;
    const std::ptrdiff_t stride = s.stride[1];
    const int source_rows = 16, source_columns = 64;
    for (int ty = 0; ty < n; ty += source_columns) {
        const int ty1 = std::min(ty + source_columns, n);
        for (int tx = 0; tx < n; tx += source_rows) {
            const int tx1 = std::min(tx + source_rows, n);
            for (int y = ty; y < ty1; ++y) {
                T* w = work + std::ptrdiff_t(y) * n;
                const T* column = src + (ReverseColumn ? n - 1 - y : y);
                for (int x = tx; x < tx1; ++x)
                    w[x] = column[(ReverseRow ? n - 1 - x : x) * stride];
            }
        }
    }
    for (int y = 0; y < n; ++y)
        std::copy_n(work + std::ptrdiff_t(y) * n, n, s.row(y));
}

template <class T>
void move_pixels(qor::arrayStore<T, 2>& s, int regime, T* work) {
    switch (regime) {
    case 0:
        half_turn(s);
        break;
    case 1:
        transposed<false, true>(s, work);
        break;
    case 2:
        transposed<true, false>(s, work);
        break;
    case 3:
        horizontal_flip(s);
        break;
    case 4:
        vertical_flip(s);
        break;
    case 5:
        transposed<true, true>(s, work);
        break;
    case 6:
        transposed<false, false>(s, work);
        break;
    default:
        break;
    }
}

// Markers go through the frame with row 0 at the bottom, in single precision:
// (u, v) = (x, ny-1-y), the regime's move there gives (a, b), and the result is
// (a, ny-1-b). So x and y come back rounded to float under every regime.
void move_markers(qor::markersArray& markers, int nx, int ny, int regime) {
    const float last_x = float(nx - 1), last_y = float(ny - 1);
    for (marker& m : markers.markers) {
        const float u = float(m.x);
        const float v = last_y - float(m.y);
        float a = u, b = v;
        switch (regime) {
        case 0:
            a = last_x - u;
            b = last_y - v;
            break;
        case 1:
            a = v;
            b = last_x - u;
            break;
        case 2:
            a = last_x - v;
            b = u;
            break;
        case 3:
            a = last_x - u;
            break;
        case 4:
            b = last_y - v;
            break;
        case 5:
            a = v;
            b = u;
            break;
        case 6:
            a = last_x - v;
            b = last_x - u;
            break;
        default:
            break;
        }
        m.x = a;
        m.y = last_y - b;
    }
}

} // namespace

void flip_rotate(float_store& data, bool_store& bkgr, bool_store& roi, qor::markersArray& markers,
                 int regime) {
    const int nx = data.size[0], ny = data.size[1];
    if (needs_square(regime) && nx != ny) {
        algo::report("Image Must Be Square!");
        return;
    }
    if (!algo::masks_fit(data, bkgr, roi))
        return;
    std::unique_ptr<float[]> float_work;
    std::unique_ptr<bool[]> mask_work;
    if (needs_square(regime) && data.count > 0) {
        float_work.reset(new float[data.count]);
        mask_work.reset(new bool[data.count]);
    }
    move_pixels(data, regime, float_work.get());
    move_pixels(bkgr, regime, mask_work.get());
    move_pixels(roi, regime, mask_work.get());
    move_markers(markers, nx, ny, regime);
}
