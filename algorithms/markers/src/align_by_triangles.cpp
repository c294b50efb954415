/*
 * Warps an image onto a reference image triangle by triangle, using paired markers. A global
 * alignment first fills working copies, then both marker sets are numbered against each other so
 * that equal positions in the lists form pairs. Each triangle of the reference markers gets its
 * own affine map in the process-wide forward_map, through which its pixels are sampled from the
 * untouched input into the copies. Pixels in no triangle keep the global result. The caller's
 * image and masks are overwritten only at the end or when the marker counts differ.
 */
#include "algorithms/markers/align_by_triangles.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/image_alignment.h"
#include "algorithms/markers/marker_numbering.h"
#include "algorithms/markers/marker_triangulation.h"
#include "algorithms/markers/zl_matrix.h"
#include "api/number_text.h"
#include "count_check.h"

#include "daxo/messages.h"

#include <optional>
#include <vector>

namespace {

// sample_mapped_pixel on masks known to fit the data.
void sample_at(const float_store &data, const bool_store &bkgr, const bool_store &roi, float &value,
               bool &background, bool &inside_roi, int outside_count, int x, int y) {
    value = 0.0f;
    background = false;
    inside_roi = true;
    const int nx = data.size[0], ny = data.size[1];
    double u = 0.0, v = 0.0;
    // The map leads from an output pixel to its source position, so forward_map must already hold
    // the current triangle's terms.
    poly_map_eval(3, double(x), double(y), u, v);
    // trunc(u) within 0 .. nx - 1, tested before it becomes an int (NaN fails).
    if (!(u > -1.0 && u < double(nx) && v > -1.0 && v < double(ny))) {
        algo::report("Nu i Granycy!");
        background = true;
        // A position off the image leaves the ROI only if the ROI excluded some pixel to begin
        // with; a full ROI stays full.
        if (outside_count > 0)
            inside_roi = false;
        return;
    }
    // Truncation is toward zero, so u = -0.25 gives i = 0 and fx = -0.25, and the weights become
    // 1.25 and -0.25.
    const int i = int(u), j = int(v);
    const double fx = u - i, fy = v - j;
    const bool right = i < nx - 1, down = j < ny - 1;
    const int i1 = right ? i + 1 : i, j1 = down ? j + 1 : j;
    const double d00 = data(i, j), d01 = data(i, j1), d10 = data(i1, j), d11 = data(i1, j1);
    double result = 0.0;
    // In the last column or row there is no further neighbour, so interpolation along that axis is
    // dropped.
    if (right && down)
        result = (1.0 - fx) * ((1.0 - fy) * d00 + fy * d01) + fx * ((1.0 - fy) * d10 + fy * d11);
    else if (down)
        result = (1.0 - fy) * d00 + fy * d01;
    else if (right)
        result = (1.0 - fx) * d00 + fx * d10;
    else
        result = d00;
    value = float(result);
    // Pixels not used repeat (i, j), so they change no flag.
    background = bkgr(i, j) || bkgr(i1, j) || bkgr(i, j1) || bkgr(i1, j1);
    inside_roi = roi(i, j) && roi(i1, j) && roi(i, j1) && roi(i1, j1);
}

int count_outside(const bool_store &roi) {
    int n = 0;
    for (int y = 0; y < roi.size[1]; ++y) {
        const bool *r = roi.row(y);
        for (int x = 0; x < roi.size[0]; ++x)
            n += !r[x];
    }
    return n;
}

} // namespace

// Checks the mask sizes on every call; the triangle loop checks them once and calls sample_at
// directly.
void sample_mapped_pixel(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                         float &value, bool &background, bool &inside_roi, int outside_count, int x,
                         int y) {
    algo::detail::require_masks(data, bkgr, roi);
    sample_at(data, bkgr, roi, value, background, inside_roi, outside_count, x, y);
}

// Copies every marker whatever its active state, keeping only x and y and marking each copy
// active.
void markers_copy_selected(const qor::markersArray &source, qor::markersArray &destination) {
    const std::vector<marker> from = source.markers; // source may be the destination
    destination.clear();
    destination.x_present = destination.y_present = true;
    destination.z_present = destination.f_present = false;
    for (const marker &m : from) {
        const int n = destination.add(marker(m.x, m.y, 0.0, 0.0, true, 0));
        destination.markers[std::size_t(n - 1)].active = true;
    }
}

bool align_by_triangles(float_store &data, bool_store &bkgr, bool_store &roi,
                        qor::markersArray &markers, const float_store &ref_data,
                        const bool_store &ref_bkgr, const bool_store &ref_roi,
                        qor::markersArray &ref_markers, int window, int *terminated,
                        std::string name, std::string ref_name, int show_errors) {
    const int nx = data.size[0], ny = data.size[1];
    // Output pixels are in the reference frame but stored in arrays of the image's size, so both
    // sizes must agree.
    if (nx != ref_data.size[0] || ny != ref_data.size[1]) {
        algo::report_always("Alignment Initial Images Have Different Dimensions");
        return false;
    }
    algo::detail::require_masks(data, bkgr, roi);
    const int outside_count = count_outside(roi);
    qor::markersArray A4;
    // Taken before align_images receives ref_markers as a modifiable list; both lists are set from
    // this copy at the end.
    markers_copy_selected(ref_markers, A4);
    if (markers.size() < 9) {
        algo::report_always("Aligned Image Markers Number < 9");
        return false;
    }
    if (ref_markers.size() < 9) {
        algo::report_always("Reference Image Markers Number < 9");
        return false;
    }

    // First stage: the global alignment on working copies.
    qor::markersArray A3;
    markers_copy_selected(markers, A3);
    float_store T;
    bool_store S, R;
    T = data;
    S = bkgr;
    R = roi;
    int own_flag = 0;
    // Gives the termination test below a valid flag even when the caller passes null.
    int *flag = terminated ? terminated : &own_flag;
    const bool first = align_images(T, S, R, A3, ref_data, ref_bkgr, ref_roi, ref_markers, 0, 1,
                                    window, 10, show_errors, 0, flag, name, ref_name, true);
    // Terminated: nothing was warped, and the marker lists are still the
    // caller's (the numbering below works on copies).
    if (*flag != 0)
        return false;

    // Number the larger list first (the reference on equal counts).
    qor::markersArray image_set, ref_set;
    // Starts from the original marker positions, not the aligned A3, because the triangles sample
    // the original image.
    image_set.copy_markers(markers);
    ref_set.copy_markers(ref_markers);
    if (ref_set.size() < image_set.size()) {
        numerate_markers(ref_set, image_set, window, false);
        numerate_markers(image_set, ref_set, window, false);
    } else {
        numerate_markers(image_set, ref_set, window, false);
        numerate_markers(ref_set, image_set, window, false);
    }
    // Without equal counts the markers cannot be paired by position, so the global alignment
    // becomes the final result.
    if (image_set.size() != ref_set.size()) {
        markers_copy_selected(A3, markers);
        data = T;
        bkgr = S;
        roi = R;
        algo::report("Original      Image Markers Number  " + to_string(image_set.size()) + "\n" +
                     "Reference Image Markers Number  " + to_string(ref_set.size()) + "\n\n" +
                     "DIFFERENT Number of Markers on Images After Renumeration\n\n" +
                     "NO ALIGNMENT !");
        return first;
    }

    triangle_table ref_table;
    if (!algo::fill_triangle_table(algo::triangulate_markers(ref_set), ref_set, ref_table))
        return false;

    float_store labels(nx, ny);
    // -1 marks a pixel as unclaimed; a pixel on an edge shared by two triangles goes to the
    // earlier one.
    labels.fill(-1.0f);
    bool resampled = false;
    // Limits repeated messages from the per-pixel sampling; held in an optional so that it can be
    // ended before the function returns.
    std::optional<qor::message_flood_guard> once(std::in_place);
    for (int k = 0; k < ref_table.size(); ++k) {
        const auto &v = ref_table.xy[std::size_t(k)];
        const auto &m = ref_table.marker[std::size_t(k)];
        double sx[3], sy[3], tx[3], ty[3];
        for (int i = 0; i < 3; ++i) {
            const marker &p = image_set.markers[std::size_t(m[std::size_t(i)])];
            sx[i] = v[std::size_t(2 * i)];
            sy[i] = v[std::size_t(2 * i + 1)];
            tx[i] = float(p.x);
            ty[i] = float(p.y);
        }
        // Fits reference to image: with a reference vertex at (10, 20) and its partner at (12,
        // 19), output pixel (10, 20) shows the source at (12, 19). Collinear vertices make the fit
        // fail, which abandons the whole call with data and masks unchanged, though forward_map
        // has been overwritten.
        if (!ZlMatrix(sx, sy, tx, ty, 3, 3, forward_map.cx, forward_map.cy)) {
            once.reset(); // the earlier counted messages go to the log first
            algo::report("Linear Equation Solution Failed. Try Another Parameters.");
            return false;
        }
        // Samples from data rather than T, so no pixel is interpolated twice. The claim must
        // follow this triangle's fit, as the callback reads forward_map.
        resampled |= algo::claim_triangle(ref_table, k, labels, [&](int x, int y) {
                         sample_at(data, bkgr, roi, T(x, y), S(x, y), R(x, y), outside_count, x, y);
                     }) > 0;
    }
    once.reset();

    data = T;
    bkgr = S;
    roi = R;
    // The image now lies in the reference frame, so both lists receive the same reference
    // positions.
    markers_copy_selected(A4, markers);
    markers_copy_selected(A4, ref_markers);
    return first || resampled;
}
