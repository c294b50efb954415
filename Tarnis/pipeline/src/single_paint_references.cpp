/*
 * Sets the reference values for single-paint processing from regions marked on the wind-off image.
 * The regions come from a file named by the project or from that image's ROI, are moved into the
 * pipeline's ReferenceRegions, and the mean of both images over those same regions gives the two
 * reference values. Setting may end early so that the user can mark regions, and confirming then
 * picks them up. Both write the values to the settings, but only setting also saves the regions to
 * a file.
 */
#include "tarnis/pipeline/single_paint_references.h"

#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/image_arithmetic.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/number_text.h"
#include "api/path_utils.h"
#include "api/settings.h"
#include "daxo/image_io.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using tarnis::Pipeline;

namespace {

const char *const section = "ForSingle";

// Stores the pipeline's current values, so it has to be called after the last change to them.
void write_references() {
    const tarnis::single_paint_reference &r = Pipeline.SinglePaintReference;
    write_int_setting(section, "key_unit_value", r.key_unit_value);
    write_float_setting(section, "wind_on_refe_value", r.wind_on_refe_value);
    write_float_setting(section, "wind_off_refe_value", r.wind_off_refe_value);
    write_bool_setting(section, "plane_approximation", r.plane_approximation);
}

void warn(const std::string &text) {
    get_log().set_level(2).write(text);
}

bool same_size(const bool_store &a, const bool_store &b) {
    return a.size[0] == b.size[0] && a.size[1] == b.size[1];
}

// The regions file named by the project, resolved against the project file's
// folder; one that cannot be read or does not fit OFF is logged and ignored.
void load_regions(qor::image &off) {
    const std::string &name = get_kel().wind_off_sens_reference_file;
    // The pending flag works once: it is cleared before anything can fail, so a missing or
    // unreadable file is not tried again until the flag is set back to 1.
    if (Pipeline.ReferenceRegionsPending != 1)
        return;
    Pipeline.ReferenceRegionsPending = 0;
    if (name.empty())
        return;
    const std::string path = full_file_path(name, get_kel().file);
    bool_store mask(off.roi().size[0], off.roi().size[1]);
    std::fill_n(mask.data, mask.count, true); // fresh stores hold no valid bools yet
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        warn("Reference regions file \"" + path + "\" not found");
        return;
    }
    try {
        read_array(path, mask);
    } catch (const qor::GenericError &e) {
        warn("Reference regions file \"" + path + "\" not read: " + e.what);
        return;
    } catch (const std::exception &e) {
        warn("Reference regions file \"" + path + "\" not read: " + e.what());
        return;
    }
    // The size is compared after the read, since only then is the mask's final content known, and
    // before the copy, which needs both masks to match.
    if (!same_size(mask, off.roi())) {
        warn("Reference regions file \"" + path + "\" does not fit \"wind_off_sens\"");
        return;
    }
    // A file without a clear cell marks no region, so the ROI already on the image stays.
    if (mask_any_clear(mask))
        copy_ROI(mask, off.roi());
}

// The regions leave OFF's ROI for ReferenceRegions (unless OFF has none and
// regions are kept), both ROIs become the whole image, and the two means.
// Answers the copy of OFF whose ROI holds the regions.
qor::image take_regions(qor::image &off, qor::image &on, bool keep_marked) {
    tarnis::single_paint_reference &r = Pipeline.SinglePaintReference;
    // Regions are kept only if the caller allows it, some are marked, the image has no new ROI of
    // its own, and the sizes agree. A ROI drawn since then therefore takes precedence over the
    // kept regions.
    const bool keep = keep_marked && Pipeline.ReferenceRegionsMarked &&
                      !mask_any_clear(off.roi_mask()) &&
                      same_size(Pipeline.ReferenceRegions, off.roi_mask());
    if (!keep) {
        Pipeline.ReferenceRegions.resize(off.roi().size[0], off.roi().size[1]);
        copy_ROI(off.roi(), Pipeline.ReferenceRegions);
        Pipeline.ReferenceRegionsMarked = mask_any_clear(Pipeline.ReferenceRegions);
    }
    // The copy must be made before the ROI of the wind-off image is filled, because afterwards the
    // regions survive only in ReferenceRegions and in this copy.
    qor::image c;
    c.assign(off);
    if (keep)
        copy_ROI(Pipeline.ReferenceRegions, c.roi());
    fill_mask(off.roi());
    r.wind_off_refe_value = masked_mean(c.data(), c.bkgr(), c.roi());
    qor::image d;
    d.assign(on);
    fill_mask(on.roi());
    // The wind-on mean is taken over the wind-off regions, whatever ROI the wind-on image had, so
    // that both values describe the same cells.
    copy_ROI(c.roi(), d.roi());
    r.wind_on_refe_value = masked_mean(d.data(), d.bkgr(), d.roi());
    return c;
}

// Written to a temporary file that then replaces the old one.
void save_regions(const std::string &path) {
    // The old file is replaced only after the new one was written completely. If the write or the
    // rename throws, the temporary file is removed and the failure is logged as a warning, so the
    // caller carries on.
    const std::string temporary = path + ".tmp.imp";
    std::string problem;
    try {
        write_array(temporary, Pipeline.ReferenceRegions);
        std::filesystem::rename(temporary, path);
        return;
    } catch (const qor::GenericError &e) {
        problem = e.what;
    } catch (const std::exception &e) {
        problem = e.what();
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    warn("Reference regions file \"" + path + "\" not written: " + problem);
}

} // namespace

// Answers true only when the references were set. False means that an image is missing or that the
// user chose to mark regions first; in the latter case the regions are left for
// bconvert_confirm_references to take.
bool bconvert_set_references(qor::imagesList &list) {
    save_undo_snapshot(list);
    tarnis::single_paint_reference &r = Pipeline.SinglePaintReference;
    r.key_unit_value = 0;
    r.wind_off_refe_value = r.wind_on_refe_value = 0;
    qor::image *off = tarnis::project_image(list, tarnis::wind_off_sens);
    qor::image *on = tarnis::project_image(list, tarnis::wind_on_sens);
    if (!off || !on)
        return false;
    load_regions(*off);
    if (!mask_any_clear(off->roi_mask())) {
        const int answer = ui::message_box(
            "Set reference regions\non WIND_OFF_SENS bitmap\nusing ROI Tool\nand then Confirm the "
            "operation with the current tool\nNegative answer NO means equal Reference Factors",
            ui::MB_YESNO | ui::MB_ICONINFORMATION);
        r.plane_approximation = false;
        if (answer == ui::IDYES) {
            r.key_unit_value = 0;
            // Both values get the same small non-zero number until the regions have been marked
            // and confirmed, and it is written out because the function leaves here.
            r.wind_on_refe_value = r.wind_off_refe_value = 0.01f;
            write_references();
            return false;
        }
        // A key value of 1 stands for equal factors and decides the branch further down.
        r.key_unit_value = 1;
    }
    // Kept regions are not reused here, so ReferenceRegions is always rewritten from the image's
    // present ROI. This call also stores measured means, which the equal-factors branch then
    // overwrites with 1.0; the order matters.
    const qor::image c = take_regions(*off, *on, false);
    const int regions = count_closed_regions(c.data_const(), c.bkgr_const(), c.roi_mask());
    if (r.key_unit_value == 1) {
        r.wind_off_refe_value = r.wind_on_refe_value = 1.0f;
        qor::message("Reference Coefficients Values are equal to each other! (=1.0)", false);
        r.plane_approximation = false;
    } else {
        std::string text = " Supposed Number of Closed Reference Regions:\n Wind Off Reference "
                           "Regions Number = " +
                           to_string<int>(regions) + "\n" +
                           " Initial Average Intensity Values Over Closed Regions:\n" +
                           " Wind Off Reference Average Initial Value = " +
                           to_string<float>(r.wind_off_refe_value);
        // A plane is determined by three points, so the question is put only from three regions
        // upwards; with two, the user just sees the numbers and the approximation is off.
        if (regions >= 3) {
            text += "Do You Want to use Plane Approximation of Reference Regions?";
            r.plane_approximation =
                ui::message_box(text, ui::MB_YESNO | ui::MB_ICONINFORMATION) == ui::IDYES;
        } else {
            ui::message_box(text, ui::MB_OK | ui::MB_ICONINFORMATION);
            r.plane_approximation = false;
        }
    }
    write_references();
    const std::string project = get_kel().file;
    const std::string file = file_dir(project) + file_name(project) + "_reference.imp";
    // The record takes the name before the file is written and keeps it even if saving only
    // produces a warning.
    get_kel().wind_off_sens_reference_file = file;
    save_regions(file);
    set_project_images_flag(list, true);
    list.select_by_name(tarnis::wind_off_sens);
    return true;
}

// The second argument is ignored. Setting the references has already emptied the image's ROI into
// ReferenceRegions, so regions may be kept here and their means measured again. If either image is
// missing, both values are written as zero.
bool bconvert_confirm_references(qor::imagesList &list, bool, bool plane) {
    tarnis::single_paint_reference &r = Pipeline.SinglePaintReference;
    r.key_unit_value = 0;
    r.wind_off_refe_value = r.wind_on_refe_value = 0;
    qor::image *off = tarnis::project_image(list, tarnis::wind_off_sens);
    qor::image *on = tarnis::project_image(list, tarnis::wind_on_sens);
    if (off && on)
        take_regions(*off, *on, true);
    r.plane_approximation = plane;
    write_references();
    set_project_images_flag(list, true);
    list.select_by_name(tarnis::wind_off_sens);
    return true;
}

// Either source is enough: after the regions were taken the image's ROI is filled and only the
// flag tells of them, while a freshly drawn ROI is not in the flag yet.
bool has_reference_regions(const qor::imagesList &list) {
    if (Pipeline.PaintMode != "single" && Pipeline.PaintMode != "Tsingle")
        return false;
    const qor::image *off = tarnis::project_image(list, tarnis::wind_off_sens);
    return off &&
           (Pipeline.ReferenceRegionsMarked || (off->has_roi() && mask_any_clear(off->roi_mask())));
}

void bconvert_references_action(qor::imagesList &list) {
    ui::begin_wait_cursor();
    Pipeline.SinglePaintReference.wind_off_refe_value = 0;
    Pipeline.SinglePaintReference.wind_on_refe_value = 0;
    // The wait cursor is ended by hand, so an exception is caught to select the image and end the
    // cursor before it is passed on. The answer of the call is not used.
    try {
        bconvert_set_references(list);
    } catch (...) {
        list.select_by_name(tarnis::wind_off_sens);
        ui::end_wait_cursor();
        throw;
    }
    list.select_by_name(tarnis::wind_off_sens);
    ui::end_wait_cursor();
}
