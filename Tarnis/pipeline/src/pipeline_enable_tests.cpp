// The enable tests of the Z Eveveva records.
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_grid.h"

namespace {

using namespace tarnis;

enum class paint { none, twin, single };

// An unknown or empty mode string becomes none, for which the tests that switch on the mode answer
// false. Both single modes count as one here.
paint mode() {
    const std::string &m = Pipeline.PaintMode;
    if (m == "double")
        return paint::twin;
    if (m == "single" || m == "Tsingle")
        return paint::single;
    return paint::none;
}

// False both for an absent image and for one without markers.
bool has_markers(const qor::imagesList &list, const char *name) {
    const qor::image *im = project_image(list, name);
    return im && im->markers.size() > 0;
}

} // namespace

bool source_images_present(const qor::imagesList &list) {
    switch (mode()) {
    case paint::twin:
        return images_present(list, {wind_off_refe, wind_on_refe, wind_off_sens, wind_on_sens});
    case paint::single:
        return images_present(list, {wind_off_sens, wind_on_sens});
    default:
        return false;
    }
}

// The markers are looked for on one image only: the wind-on refe image for twin paint, the
// wind-off sens image for single paint.
bool sources_with_markers(const qor::imagesList &list) {
    switch (mode()) {
    case paint::twin:
        return images_present(list, {wind_on_refe, wind_off_refe, wind_on_sens, wind_off_sens}) &&
               has_markers(list, wind_on_refe);
    case paint::single:
        return images_present(list, {wind_on_sens, wind_off_sens}) &&
               has_markers(list, wind_off_sens);
    default:
        return false;
    }
}

// Single paint needs no refe darks, so their absence does not matter there.
bool dark_images_present(const qor::imagesList &list) {
    switch (mode()) {
    case paint::twin:
        return images_present(
            list, {wind_on_dark_refe, wind_off_dark_refe, wind_on_dark_sens, wind_off_dark_sens});
    case paint::single:
        return images_present(list, {wind_on_dark_sens, wind_off_dark_sens});
    default:
        return false;
    }
}

// Does not depend on the paint mode, so both flats are required even for single paint.
bool flat_images_present(const qor::imagesList &list) {
    return images_present(list, {flat_refe, flat_sens});
}

bool single_paint_images_present(const qor::imagesList &list) {
    return mode() == paint::single && images_present(list, {wind_off_sens, wind_on_sens});
}

bool wind_off_sens_has_markers(const qor::imagesList &list) {
    return has_markers(list, wind_off_sens);
}

// A card alone is not enough: the grid blocks and both marker sets must be loaded as well.
bool output_cards_resectable(const qor::imagesList &list) {
    return output_cards_present(list) && !resection_data_absent();
}
