/*
 * Corrects the project's images in place, either by a second image (dark or flat) or by values
 * from a dialog. Two templates hold the common order: take the snapshot or settle the dialog,
 * change the images under a wait cursor, then set the list flag and the selection through finish.
 * The public steps supply the image names and the operation for one image. An image missing from
 * the list is passed over silently, so a step can succeed without changing anything.
 */
#include "tarnis/pipeline/source_corrections.h"

#include "tarnis/dialogs/background_dialog.h"
#include "tarnis/dialogs/scenario_step_dialogs.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "step_frame.h"

#include "algorithms/core/background_compensate.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/image_arithmetic.h"
#include "algorithms/markers/flat_field_correction.h"
#include "algorithms/morphology/foreground.h"
#include "ui/cursor.h"

#include <utility>
#include <vector>

namespace {

using namespace tarnis;
using namespace tarnis::steps;

// For an unknown mode the list is empty: the dialog step still settles its values and finishes,
// but touches no image. Callers evaluate this before the dialog opens, so the mode is the one in
// force at that moment.
std::vector<const char *> output_cards_of_mode() {
    const std::string &mode = Pipeline.PaintMode;
    if (mode == "double" || mode == "single")
        return {"Irefe_Isens", "Pressure", "P_Pstat", "Cp"};
    if (mode == "Tsingle")
        return {"Irefe_Isens", "T"};
    return {};
}

// A step without a dialog: pairs of an image and the frame it is corrected by.
template <class Op>
bool pair_step(qor::imagesList &list, bool interactive,
               const std::vector<std::pair<const char *, const char *>> &double_pairs, Op op) {
    // There is no dialog to cancel, so the snapshot is taken at once, even if no pair turns out to
    // be present. Automatic runs take none.
    if (interactive)
        save_undo_snapshot(list);
    {
        ui::wait_cursor wait;
        const std::string &mode = Pipeline.PaintMode;
        // An unknown mode changes no image, yet finish still runs and the step returns true.
        if (paint_known(mode))
            for (const auto &[name, frame] : double_pairs) {
                // The callers list the four pairs of double paint; for the single paints this
                // leaves the two whose image name ends in "_sens".
                if (mode != "double" && !std::string(name).ends_with("_sens"))
                    continue;
                qor::image *img = project_image(list, name);
                qor::image *by = project_image(list, frame);
                // Without its correcting frame an image stays uncorrected, and the other pairs go
                // on.
                if (img && by)
                    op(*img, *by);
            }
    }
    return finish(list, false);
}

// A step with a dialog: the dialog's values, then op on every image named.
template <class Dialog, class Op>
bool dialog_step(qor::imagesList &list, bool interactive, const char *what,
                 const std::vector<const char *> &names, bool outputs, Op op) {
    Dialog dialog;
    // A cancel or an out-of-range value returns before the loop and before finish, so the list's
    // flag and selection stay as they were.
    if (!settle(list, interactive, what, dialog))
        return false;
    {
        ui::wait_cursor wait;
        for (const char *name : names)
            if (qor::image *img = project_image(list, name))
                op(*img, dialog);
    }
    return finish(list, outputs);
}

// The odd diameter the Gaussian steps use, and the float they pass.
float source_diameter(int d) {
    // An even diameter goes down to the next odd one: 5 and 6 both give 5.001.
    return float((d % 2 != 0 ? d : d - 1) + 0.001);
}
// Here an even diameter goes up: 6 gives 7.001, where source_diameter gives 5.001. The two are not
// interchangeable, since the same dialog value would then filter with another width.
float output_diameter(int d) {
    return float((d % 2 != 0 ? d : d + 1) + 0.001);
}

} // namespace

bool bconvert_dark_subtraction(qor::imagesList &list, bool interactive) {
    // Each source has a dark frame of its own, matching both its wind state and its view.
    return pair_step(list, interactive,
                     {{wind_off_refe, wind_off_dark_refe},
                      {wind_on_refe, wind_on_dark_refe},
                      {wind_off_sens, wind_off_dark_sens},
                      {wind_on_sens, wind_on_dark_sens}},
                     [](qor::image &img, qor::image &dark) {
                         subtract_image(img.data(), img.bkgr(), dark.data(), dark.bkgr());
                     });
}

bool bconvert_flat_field_correction(qor::imagesList &list, bool interactive) {
    // One flat serves both wind states of a view. It reaches the operation as a mutable image, so
    // a change made to it in the first pair would be seen by the second.
    return pair_step(list, interactive,
                     {{wind_off_refe, flat_refe},
                      {wind_on_refe, flat_refe},
                      {wind_off_sens, flat_sens},
                      {wind_on_sens, flat_sens}},
                     [](qor::image &img, qor::image &flat) {
                         flat_field_correction(img.data(), img.bkgr(), flat.data(), flat.bkgr());
                     });
}

bool bconvert_filter_sources(qor::imagesList &list, bool interactive) {
    return dialog_step<CGaussBS>(
        list, interactive, "Filtering",
        sources_of_mode({wind_on_refe, wind_off_refe, wind_on_sens, wind_off_sens}), false,
        [](qor::image &img, const CGaussBS &d) {
            gauss_filter(img.data(), img.bkgr(), img.roi(), d.m_iter,
                         source_diameter(d.m_diameter));
        });
}

bool bconvert_background_work(qor::imagesList &list, bool interactive) {
    return dialog_step<CBG_Dlg>(
        list, interactive, "Background Work",
        sources_of_mode({wind_on_refe, wind_off_refe, wind_on_sens, wind_off_sens}), false,
        [](qor::image &img, const CBG_Dlg &d) {
            // Both flags are worked out anew for each image from its own masks, before the call
            // that receives those masks.
            const int roi_not_whole = mask_any_clear(img.roi()) ? 1 : 0;
            const int background_present = mask_any_set(img.bkgr()) ? 1 : 0;
            background_select_compensate(
                img.data(), img.bkgr(), img.roi(), d.m_check_select, d.m_check_compensate, d.r1,
                d.r2, d.m_1_threshold, d.m_1_average, d.m_1_relative, d.m_2_value, d.m_2_2side,
                d.m_2_4side_indent, d.m_2_4side_width, roi_not_whole, background_present);
        });
}

bool bconvert_filter_outputs(qor::imagesList &list, bool interactive) {
    // Passing true for outputs makes finish select "Irefe_Isens" when it is present, instead of
    // the last image.
    return dialog_step<CGaussFBS>(list, interactive, "Filter Output Fields", output_cards_of_mode(),
                                  true, [](qor::image &img, const CGaussFBS &d) {
                                      gauss_filter(img.data(), img.bkgr(), img.roi(), d.m_iter,
                                                   output_diameter(d.m_diameter));
                                  });
}

bool bconvert_foreground_thinning(qor::imagesList &list, bool interactive) {
    return dialog_step<CThinning>(list, interactive, "ForeGround Thinning", output_cards_of_mode(),
                                  true, [](qor::image &img, const CThinning &d) {
                                      foreground_thinning(img.data(), img.bkgr(), img.roi(),
                                                          d.m_depth);
                                  });
}
