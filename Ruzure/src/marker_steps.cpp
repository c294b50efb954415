// The marker options of the calibration and the deformation calculation.
#include "ruzure/marker_steps.h"

#include "algorithms/camera/correct_optical_distortion.h"
#include "algorithms/markers/auto_mark.h"
#include "algorithms/markers/marker_numbering.h"
#include "algorithms/markers/revise_markers.h"
#include "api/marker_files.h"
#include "ruzure/parameter_dialogs.h"
#include "ui/cursor.h"

#include <cmath>

namespace ruzure {

// A th_rel of 0 takes m_tresh and 1 takes m_rel; another value falls back to 0.5, so a stray
// setting still gives a defined number.
float automark_threshold(const CAutomard &d) {
    if (d.th_rel == 0)
        return d.m_tresh;
    if (d.th_rel == 1)
        return d.m_rel;
    return 0.5f;
}

// Hands out a reference to the static, so assigning to it swaps the routine for later
// automark_images calls; until then it is auto_mark.
auto_mark_call &auto_mark_step() {
    static auto_mark_call call = auto_mark;
    return call;
}

void automark_images(std::span<qor::image *const> images) {
    ui::wait_cursor wait;
    CAutomard d;
    d.get_settings();
    // Every list is emptied before the first search, so if a step throws, images not yet reached
    // hold no markers rather than old ones.
    for (qor::image *im : images)
        im->markers.clear();
    for (qor::image *im : images)
        auto_mark_step()(im->data_const(), im->bkgr_const(), im->roi_mask(), im->markers, d.pos_neg,
                         d.m_bmr, automark_threshold(d));
}

void revise_images(std::span<qor::image *const> images) {
    ui::wait_cursor wait;
    CReviseMarkerd d;
    d.get_settings();
    for (qor::image *im : images)
        revise_markers(im->data_const(), im->bkgr_const(), im->roi_mask(), im->markers, d.pos_neg,
                       d.m_bmr);
}

void enumerate_images(std::span<qor::image *const> images, const std::string &pattern_file) {
    if (images.empty())
        return;
    ui::wait_cursor wait;
    qor::markersArray pattern;
    // One pattern, read with the first image's height, serves all images; hence the empty check
    // above. A throw here leaves every image untouched.
    read_markers_file(pattern_file, pattern, images[0]->ny);
    CEnumd d;
    d.get_settings();
    for (qor::image *im : images)
        numerate_markers(pattern, im->markers, d.m_box, d.m_show != 0);
}

void correct_images(std::span<qor::image *const> images, const qor::cameraFeatures &camera,
                    const std::function<void(const std::string &)> &tell) {
    if (images.empty())
        return;
    ui::wait_cursor wait;
    // The centre is judged by its integer part, as a pixel index.
    const double cx = std::trunc(camera.cx), cy = std::trunc(camera.cy);
    const qor::image &first = *images[0];
    // For nx = 100 a cx of 98.9 counts as 98 and passes, while 99 or 0.9 is out. The negated form
    // also reports NaN. Telling does not stop the work: the correction below still runs, with the
    // untruncated centre.
    if (!(cx >= 1 && cx <= first.nx - 2 && cy >= 1 && cy <= first.ny - 2))
        tell("Optical Center is Out of BitMap Plane!");
    for (qor::image *im : images)
        correct_optical_distortion(im->data(), im->bkgr(), im->roi(), im->markers, camera.cx,
                                   camera.cy, camera.a2, camera.a4);
}

} // namespace ruzure
