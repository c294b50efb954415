/*
 * Corrects optical distortion on the project's wind-on and wind-off images in place, with the
 * coefficients of the camera that took each pair. Paint modes other than the three tested here
 * leave the images alone, yet the project flag is still set and the last image selected.
 */
#include "tarnis/pipeline/distortion_correction.h"

#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/camera/correct_optical_distortion.h"
#include "api/camera_features.h"
#include "kel/kel_globals.h"

#include <initializer_list>

namespace {

void correct_images(qor::imagesList &list, const qor::cameraFeatures &camera,
                    std::initializer_list<const char *> names) {
    // A name with no image in the list is skipped without an error, so an incomplete project is
    // corrected as far as it goes.
    for (const char *name : names)
        if (qor::image *img = tarnis::project_image(list, name))
            correct_optical_distortion(img->data(), img->bkgr(), img->roi(), img->markers,
                                       camera.cx, camera.cy, camera.a2, camera.a4);
}

} // namespace

bool bconvert_distortion_correction(qor::imagesList &list, bool interactive) {
    if (interactive)
        save_undo_snapshot(list);
    const std::string &mode = tarnis::Pipeline.PaintMode;
    if (mode == "double") {
        const qor::cameraFeatures refe = get_refe_cam();
        correct_images(list, refe, {tarnis::wind_on_refe, tarnis::wind_off_refe});
    }
    if (mode == "double" || mode == "single" || mode == "Tsingle") {
        const qor::cameraFeatures sens = get_sens_cam();
        correct_images(list, sens, {tarnis::wind_on_sens, tarnis::wind_off_sens});
    }
    set_project_images_flag(list, true);
    list.select_last();
    return true;
}
