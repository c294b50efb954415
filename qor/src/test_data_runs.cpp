// The test-data runs: each chosen source image carried onto the grid, or each
// chosen source field corrected for self illumination, one after another.
#include "qor/lens_distortion.h"
#include "qor/marker_detection.h"
#include "qor/processing_entries.h"
#include "qor/self_illumination.h"
#include "step_dialogs.h"

#include "algorithms/camera/resect_image.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "ui/cursor.h"

#include <array>

namespace {

// One row for each source of a run: the images to look up by name and an accessor for the camera
// that belongs to them. The accessor is a function pointer, so the camera is fetched when the row
// is used and not when the table is built.
struct test_source {
    const char *name;
    const char *dark;
    const char *flat;
    qor::cameraFeatures &(*camera)();
};

// The row order has to match the index that test_data_flags::at takes, because both runs use the
// same i for the tick box and for the row. Each source has its own dark frame, while the wind-off
// and wind-on rows of a pair share a flat field and a camera.
const std::array<test_source, 6> sources{{
    {"wind_off_refe", "wind_off_dark_refe", "flat_refe", get_refe_cam},
    {"wind_on_refe", "wind_on_dark_refe", "flat_refe", get_refe_cam},
    {"wind_off_sens", "wind_off_dark_sens", "flat_sens", get_sens_cam},
    {"wind_on_sens", "wind_on_dark_sens", "flat_sens", get_sens_cam},
    {"wind_off_T", "wind_off_dark_T", "flat_T", get_T_cam},
    {"wind_on_T", "wind_on_dark_T", "flat_T", get_T_cam},
}};

// Puts the field data's image pointer back on every way out.
class image_pointer_guard {
  public:
    explicit image_pointer_guard(qor::field_data<double> &data)
        : data_(data), saved_(data.resected_image) {}
    ~image_pointer_guard() { data_.resected_image = saved_; }
    // A copy would write the saved pointer back a second time, at the end of its own life.
    image_pointer_guard(const image_pointer_guard &) = delete;
    image_pointer_guard &operator=(const image_pointer_guard &) = delete;

  private:
    qor::field_data<double> &data_;
    qor::image *saved_;
};

} // namespace

void ext_resect_test_data(const qor::imagesList &images, qor::field_data<double> &data) {
    dlgResectTestData dlg;
    if (dlg.do_modal() == ui::IDCANCEL)
        return;
    ui::wait_cursor wait;
    // The loop points data.resected_image at the local work image, so the old pointer has to
    // return on the early exit as well as at the end.
    image_pointer_guard keep_pointer(data);
    qor::image work;
    bool any_success = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!*dlg.at(int(i)))
            continue;
        const test_source &src = sources[i];
        qor::resect_options &options = dlg.resect_dlg;
        // options refers to the sub-dialog's own settings, so the chosen method and markers hold
        // for the whole run and only the camera changes per source.
        options.camera = src.camera();
        qor::image *S = images.find_image(src.name);
        if (!S)
            continue;
        // The corrections run on a copy, which keeps the pixels of the listed image as they were.
        // A missing dark or flat image just skips its step.
        work.assign(*S);
        if (dlg.dark_subtraction_enable)
            if (const qor::image *dark = images.find_image(src.dark))
                work.subtract_image(*dark);
        if (dlg.flat_field_correction_enable)
            if (const qor::image *flat = images.find_image(src.flat))
                work.divide_image(*flat);
        if (dlg.automark_enable) {
            detect_markers(work, dlg.automark_dlg);
            // Only the markers go back to the listed image, and they are taken before the lens
            // correction below, so they fit its uncorrected pixels.
            S->markers = work.markers;
        }
        if (dlg.distortion_correction_enable) {
            // The correction reads from one image and writes to another, hence the temporary copy.
            const qor::image copy(work);
            correct_lens_distortion(copy, work, options.camera);
        }
        data.resected_image = &work;
        const bool ok = ResectImage(data, options, dlg.verbose != 0);
        any_success = any_success || ok;
        // The question comes only while no source has succeeded. If the first fails, the user is
        // asked; once the second succeeds, a failure of the third goes on silently. The last row
        // never asks.
        if (i + 1 < sources.size() && !any_success &&
            !qor::message("Would you like to process the Next Image?", true))
            return;
    }
}

void ext_self_illumination_test_data(qor::field_data<double> &data) {
    dlgSelfIlluminationTestData dlg;
    if (dlg.do_modal() == ui::IDCANCEL)
        return;
    ui::wait_cursor wait;
    const dlgSelfIllumination &si = dlg.self_illumination_dlg;
    // Only the name column of the table counts here: it names a field of the master, not an image.
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (*dlg.at(int(i)))
            self_illumination_correction(data.master, sources[i].name, si.reflection_ratio,
                                         si.check_visibility != 0);
}
