/*
 * Registers source images onto wind_off_sens, one pair after another, with the values of the
 * alignment dialog. The values are settled first and then published to the dialog class's static
 * state; after that each pair goes through either the triangle alignment or the marker fit, and
 * the marker fit reports its outcome as a residual line. The work is done on the list's own
 * images, so a stop in the middle leaves the earlier pairs processed.
 */
#include "tarnis/pipeline/source_alignment.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/run_residuals.h"

#include "step_frame.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/image_alignment.h"
#include "daxo/messages.h"
#include "ui/cursor.h"

#include <utility>
#include <vector>

namespace {

using namespace tarnis;

// Moving image onto reference, in processing order.
std::vector<std::pair<const char *, const char *>> alignment_pairs() {
    const std::string &mode = Pipeline.PaintMode;
    if (mode == "double")
        return {{wind_on_sens, wind_off_sens},
                {wind_on_refe, wind_off_sens},
                {wind_off_refe, wind_off_sens}};
    if (mode == "single" || mode == "Tsingle")
        return {{wind_on_sens, wind_off_sens}};
    return {};
}

} // namespace

bool bconvert_align_images(qor::imagesList &list, bool interactive) {
    CAlignment d;
    d.put_in_switches();
    if (!steps::settle(list, interactive, "Alignment of Images", d))
        return false;
    // Published only after settle succeeds, so a cancel or a refused range leaves the shared
    // values as they were.
    CAlignment::statics = d;
    CAlignment::switches = {d.m_immediate, d.m_no_trans};
    // m_fixed overrides the number: with nfixnumber at 7, a set m_fixed still passes 4.
    const int fixed = d.m_fixed ? 4 : d.nfixnumber;
    {
        // The inner block limits the guard and the wait cursor to the alignment; both end before
        // finish runs.
        algo::quiet_guard silent(d.m_info ? quiet_mode : 1);
        ui::wait_cursor wait;
        for (const auto &[moving_name, reference_name] : alignment_pairs()) {
            qor::image *moving = project_image(list, moving_name);
            qor::image *reference = project_image(list, reference_name);
            // An absent image skips its pair without a message, and the later pairs still run.
            if (!moving || !reference)
                continue;
            if (d.m_micro) {
                // The triangle alignment's termination ends only its own pair.
                align_by_triangles(moving->data(), moving->bkgr(), moving->roi(), moving->markers,
                                   reference->data_const(), reference->bkgr_const(),
                                   reference->roi_mask(), reference->markers, d.m_nsquare, nullptr,
                                   moving_name, reference_name, d.m_immediate);
                continue;
            }
            int terminated = 0;
            alignment_fit fit;
            const bool aligned = align_images(
                moving->data(), moving->bkgr(), moving->roi(), moving->markers,
                reference->data_const(), reference->bkgr_const(), reference->roi_mask(),
                reference->markers, fixed, d.rtype, d.m_nsquare, d.pnumber, d.m_immediate,
                d.m_no_trans ? 0 : 1, &terminated, moving_name, reference_name, d.m_macro != 0,
                &fit);
            // Leaves without finish, so the list flag and the selection are not updated.
            if (terminated)
                return false;
            // Replaces the reason align_images left, before the report line and the error below
            // read it.
            if (!d.m_no_trans)
                fit.refusal = "the \"Polynomial\" box is off";
            report_residual(alignment_line(moving_name, reference_name, aligned, fit));
            // Without a user, too few markers or pairs fail the run with the alignment's words.
            if (!aligned && fit.by_count && !interactive)
                qor::message_error(fit.refusal);
        }
    }
    return steps::finish(list, false);
}
