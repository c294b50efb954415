/*
 * Resamples an image so that its markers fall on those of a standard. Markers are paired first,
 * then two polynomial maps are fitted: standard to image for finding the source of each output
 * pixel, and image to standard for moving the markers. The image is rebuilt only after the
 * pairing, the optional confirmation and both fits have succeeded; until then a return of false
 * leaves its pixels and masks alone.
 */
#include "algorithms/align_image_to_standard.h"

#include "algorithms/spline_image.h"
#include "api/log.h"
#include "api/number_text.h"
#include "daxo/messages.h"

#include <cstdint>
#include <vector>

// The text of the confirmation prompt. The marker number is printed as max_index holds it, with no
// shift to counting from one.
std::string markers_connection_text(const std::string &name, std::size_t standard_count,
                                    const matching::match_result &result) {
    return "Markers Connection:    " + name + "\n\n" +
           "Number of standard markers = " + to_string<std::uint64_t>(standard_count) + "\n" +
           "Number of pairs = " + to_string<int>(result.pairs) + "\n\n" +
           "Mean-square error = " + to_string<double>(result.rms, 5) + "\n" +
           "Mean absolute error = " + to_string<double>(result.mean, 5) + "\n" +
           "Maximal absolute error = " + to_string<double>(result.max, 5) + "\n" +
           "at marker No " + to_string<int>(result.max_index);
}

bool align_image_to_standard(qor::image &img, const qor::markersArray &standard,
                             const qor::connect_options &options, bool interactive) {
    // Number of terms of a polynomial in x and y for orders 0 to 3; order 2 has 1, x, y, x*x, x*y
    // and y*y, so 6. The coefficient arrays below hold 10, so a higher order needs larger arrays
    // too.
    static constexpr int order_terms[] = {1, 3, 6, 10};
    const int t = (options.alignment_order >= 0 && options.alignment_order <= 3)
                      ? order_terms[options.alignment_order]
                      : 0;
    const std::string data_name = img.data().get_name();
    get_log().set_level(4).write("Markers Connection:").write(data_name);
    get_log().set_level(4).write("Number of markers:").write(img.markers.size());
    get_log().set_level(4).write("Number of standard markers = ").write(standard.size());

    qor::markersArray matched;
    matching::match_result result;
    if (!matching::match_markers(standard, img.markers, options, matched, result))
        return false;
    if (interactive &&
        !qor::message(markers_connection_text(data_name, standard.markers.size(), result), true))
        return false;

    const int nr = standard.size();
    std::vector<double> sx, sy, ix, iy;
    sx.reserve(nr), sy.reserve(nr), ix.reserve(nr), iy.reserve(nr);
    // Entry r of matched belongs to entry r of the standard, so matched needs at least nr entries.
    // A pair counts only if both sides are active.
    for (int r = 0; r < nr; ++r)
        if (matched.markers[r].active && standard.markers[r].active) {
            sx.push_back(standard.markers[r].x);
            sy.push_back(standard.markers[r].y);
            ix.push_back(matched.markers[r].x);
            iy.push_back(matched.markers[r].y);
        }
    const int m = int(sx.size());
    double ax[10], ay[10], bx[10], by[10];
    // Both fits before anything changes: a failed one would resample through
    // undefined coefficients.
    if (!matching::fit_poly_map(sx, sy, ix, iy, m, t, ax, ay) ||
        !matching::fit_poly_map(ix, iy, sx, sy, m, t, bx, by)) {
        get_log()
            .set_level(2)
            .write("Image alignment: no map from ")
            .write(m)
            .write(" pairs, image not changed: ")
            .write(data_name);
        return false;
    }

    // Pixels and masks are read from this copy while img is overwritten, so it must be made before
    // recreate_dims. The names are saved and set again after the rebuild.
    const qor::image copy(img);
    const std::string image_name = img.get_name();
    img.recreate_dims(copy.dim_list);
    img.name = image_name;
    img.data().name = data_name;

    spline_image spline;
    spline.assign(copy.data_const(), 2);
    const int nx = img.nx, ny = img.ny;
    const qor::arrayStore<bool, 2> *cb = copy.has_bkgr() ? &copy.bkgr_const() : nullptr;
    const qor::arrayStore<bool, 2> *cr = copy.has_roi() ? &copy.roi_mask() : nullptr;
    qor::arrayStore<float, 2> &data = img.data();
    qor::arrayStore<bool, 2> &bkgr = img.bkgr();
    qor::arrayStore<bool, 2> &roi = img.roi();
    // Truncation toward zero: (-1, 0) gives 0; the bounds are the mask's own.
    // A copy without a mask counts as having no background, all in the ROI.
    auto at = [&copy](const qor::arrayStore<bool, 2> *mask, bool absent, float fu, float fv,
                      bool &value) {
        const int w = mask ? mask->size[0] : copy.nx, h = mask ? mask->size[1] : copy.ny;
        // Written as a negated condition so that NaN coordinates also count as outside.
        if (!(fu > -1.0f && fv > -1.0f && fu < float(w) && fv < float(h)))
            return false;
        const int iu = int(fu), iv = int(fv);
        if (iu >= w || iv >= h)
            return false;
        value = mask ? (*mask)(iu, iv) : absent;
        return true;
    };
    for (int j = 0; j < ny; ++j) {
        float *d = data.row(j);
        bool *b = bkgr.row(j);
        bool *o = roi.row(j);
        for (int k = 0; k < nx; ++k) {
            double u, v;
            // Goes from output pixel to source position, so each output pixel gets a value and no
            // holes appear.
            matching::poly_map_apply(k, j, ax, ay, t, u, v);
            const float fu = float(u), fv = float(v);
            bool value = false;
            // A source position outside the copy becomes background here and leaves the ROI below,
            // though a spline value is still stored for it.
            b[k] = at(cb, false, fu, fv, value) ? value : true;
            d[k] = float(spline.interpolated_value(u, v));
            o[k] = at(cr, true, fu, fv, value) ? value : false;
        }
    }

    // One marker is added per standard entry, which keeps the indexes of both lists aligned.
    // Entries without an active pair keep their matched coordinates unmapped.
    img.markers.clear();
    for (int r = 0; r < nr; ++r) {
        double x = matched.markers[r].x, y = matched.markers[r].y;
        if (matched.markers[r].active && standard.markers[r].active)
            matching::poly_map_apply(x, y, bx, by, t, x, y);
        img.markers.add(marker(x, y, 0, 0, true, 0));
    }
    img.markers.x_present = true;
    img.markers.y_present = true;
    return true;
}
