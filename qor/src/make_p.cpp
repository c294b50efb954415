// The make-pressure-field pipeline: four images prepared, aligned and combined
// into the ratio, converted, kept in the list and optionally resected.
#include "make_p.h"

#include "qor/lens_distortion.h"
#include "qor/marker_detection.h"
#include "qor/processing_entries.h"
#include "qor/psp_calibration.h"

#include "algorithms/camera/align_image_to_standard.h"
#include "algorithms/camera/fill_rect_linear.h"
#include "algorithms/camera/filter_image.h"
#include "algorithms/camera/resect_image.h"
#include "kel/kel_globals.h"
#include "ui/cursor.h"

#include <memory>

namespace {

struct source {
    const char *name;
    const char *dark;
    const char *flat;
    bool sensitive; // sensitive camera, else the reference camera
};

const source wind_off_sens{"wind_off_sens", "wind_off_dark_sens", "flat_sens", true};
const source others[] = {{"wind_on_sens", "wind_on_dark_sens", "flat_sens", true},
                         {"wind_off_refe", "wind_off_dark_refe", "flat_refe", false},
                         {"wind_on_refe", "wind_on_dark_refe", "flat_refe", false}};

// Copies the working image under the name N, into the image of that name when
// the list has one, else into a new image appended with an undo record.
void keep(qor::imagesList &images, const qor::image &work, const std::string &name) {
    qor::image *kept = images.find_image(name);
    std::unique_ptr<qor::image> made;
    if (!kept) {
        made = std::make_unique<qor::image>();
        kept = made.get();
    }
    kept->assign(work);
    kept->data().name = name;
    kept->name = name;
    if (made) // appended once it has its stores: the list reads its range
        images.add(made.release(), true);
}

// Prepares the copy X of the list image S: dark frame, flat field, markers (also
// stored on S), fill-up, filter and lens distortion, as the dialog chose.
void prepare(qor::image &X, qor::image &S, const source &src, const dlgMakeField &o,
             qor::imagesList &images) {
    X.set_roi(true);
    double d = 0, f = 1;
    if (o.dark_subtraction_enable)
        if (const qor::image *dark = images.find_image(src.dark)) {
            X.subtract_image(*dark);
            d = dark->mean_value();
        }
    if (o.flat_field_correction_enable)
        if (const qor::image *flat = images.find_image(src.flat)) {
            X.divide_image(*flat);
            f = flat->mean_value();
        }
    if (o.automark_enable) {
        detect_markers(X, o.automark_dlg);
        // The undo record holds S, whose markers change.
        images.record_change_of(&S, true, "");
        S.markers = X.markers;
    }
    if (o.fillup_markers_enable)
        fill_markers_linear(X, (3 * o.automark_dlg.markers_width) / 2);
    if (o.filtering_enable) {
        // Thresholds are given in raw counts: both move onto the corrected scale.
        qor::filter_options fo = o.filter_dlg;
        fo.min_f = (fo.min_f - d) / f;
        fo.max_f = (fo.max_f - d) / f;
        filter_image(X, fo);
    }
    if (o.distortion_correction_enable) {
        const qor::image copy(X);
        correct_lens_distortion(copy, X, src.sensitive ? get_sens_cam() : get_refe_cam());
    }
}

} // namespace

bool make_pressure_field(const dlgMakeField &o, qor::imagesList &images,
                         qor::field_data<double> &data) {
    const bool verbose = o.verbose != 0;
    qor::image *off_sens = images.find_image(wind_off_sens.name);
    if (!off_sens)
        return false;
    qor::image W(*off_sens);
    prepare(W, *off_sens, wind_off_sens, o, images);
    if (verbose)
        keep(images, W, "wind_off_sens_aligned");

    for (const source &src : others) {
        qor::image *S = images.find_image(src.name);
        if (!S)
            return false;
        qor::image C(*S);
        prepare(C, *S, src, o, images);
        if (o.alignment_enable && !align_image_to_standard(C, W.markers, o.connect_dlg, verbose))
            return false;
        if (&src == &others[2])
            W.multiply_image(C);
        else
            W.divide_image(C);
        if (verbose)
            keep(images, C, std::string(src.name) + "_aligned");
    }

    convert_ratio_to_pressure(W, o.convert_dlg, get_paint(), get_flow());
    if (o.final_filtering_enable)
        filter_image(W, o.final_filter_dlg);
    const std::string result = convert_field_name(o.convert_dlg.field_idx);
    keep(images, W, result);
    images.select_by_name(result);

    if (o.resect_enable) {
        data.resected_image = images.find_image(result);
        return ResectImage(data, o.resect_dlg, verbose);
    }
    return true;
}

bool ext_make_p(qor::imagesList &images, qor::field_data<double> &data, bool &verbose) {
    for (const char *name : {"wind_off_refe", "wind_on_refe", "wind_off_sens", "wind_on_sens"})
        if (!images.find_image(name))
            return false;
    dlgMakeField dlg(images, data);
    dlg.field_name = "Cp";
    if (dlg.do_modal() == ui::IDCANCEL)
        return false;
    verbose = dlg.verbose != 0;
    ui::wait_cursor wait;
    return make_pressure_field(dlg, images, data);
}
