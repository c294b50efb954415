/*
 * Resects project images one after another with settings taken from a single dialog. Two actions
 * supply the image names, the four source images or the output cards, and both run them through
 * one loop that shares an "ask" flag, so the dialog is not shown again once it has been accepted.
 * Each image is hung into the shared field data, resected there, and its residuals go to the run's
 * report.
 */
#include "tarnis/pipeline/resection_steps.h"

#include "algorithms/camera/resect_image.h"
#include "api/log.h"
#include "daxo/field_data.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "tarnis/dialogs/resection_dialog.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_grid.h"
#include "tarnis/pipeline/run_residuals.h"
#include "ui/cursor.h"

#include <span>

// The window setting is a half width, so 3 gives a box of 2 * 3 + 1 = 7, which is always odd and
// has a centre cell. With m_mall set, m_fix and m_pow are ignored in favour of 4 and -1; otherwise
// m_pow 0, 3 and 6 map to orders 0, 1 and 2, and anything else to 3.
qor::resect_options resection_options(const CdlgResect &dialog) {
    qor::resect_options o;
    o.resect_method = dialog.m_resect_type;
    o.resect_markers = 2;
    o.mfc_optimize = dialog.m_opt != 0;
    o.camera = get_refe_cam();
    o.connect.connect_method = 1;
    o.connect.connect_box_size = 2 * dialog.m_win + 1;
    o.connect.fix_first = dialog.m_mall ? 4 : dialog.m_fix;
    const int p = dialog.m_pow;
    o.connect.alignment_order = dialog.m_mall ? -1 : p == 0 ? 0 : p == 3 ? 1 : p == 6 ? 2 : 3;
    return o;
}

// The flag is both read and written: it is cleared only after settings were accepted, so
// cancelling skips this image and the next one asks again.
void bconvert_resect_image(qor::image &img, bool &ask) {
    CdlgResect dialog;
    if (ask) {
        if (dialog.do_modal() != ui::IDOK)
            return;
    } else {
        dialog.get_settings();
        const std::string out_of_range = dialog.check_ranges();
        if (!out_of_range.empty()) {
            get_log()
                .set_level(2)
                .write("Resection settings out of range, image not resected: ")
                .write(img.data().get_name())
                .write(": ")
                .write(out_of_range);
            qor::message_error(out_of_range);
            return;
        }
    }
    ask = false;
    ui::wait_cursor wait;
    const qor::resect_options options = resection_options(dialog);
    qor::field_data<double> &grid = qor::get_field_data();
    // The grid keeps a pointer to the caller's image, not a copy, so the image must outlive its
    // use there.
    grid.resected_image = &img;
    grid.features.LengthUnit = options.camera.default_length_unit;
    if (resection_data_absent()) {
        qor::message("Resection Data is NOT full!", false);
        return;
    }
    const bool interactive = dialog.m_err != 0;
    resection_residuals residuals;
    const bool resected = ResectImage(grid, options, interactive, &residuals);
    if (resected)
        tarnis::Pipeline.GridFieldsMade = true;
    tarnis::report_residual(tarnis::resection_line(img.data().get_name(), resected, residuals));
    // Without a user, too few markers fail the run with the resection's words.
    if (!resected && residuals.by_count && !interactive)
        qor::message_error(residuals.failure);
}

namespace {

void resect_each(qor::imagesList &list, std::span<const char *const> names) {
    bool ask = true;
    for (const char *name : names)
        if (qor::image *img = tarnis::project_image(list, name))
            bconvert_resect_image(*img, ask);
}

} // namespace

void bconvert_resect_images_action(qor::imagesList &list) {
    static constexpr const char *sources[] = {tarnis::wind_off_sens, tarnis::wind_on_sens,
                                              tarnis::wind_off_refe, tarnis::wind_on_refe};
    resect_each(list, sources);
}

void bconvert_resect_outputs_action(qor::imagesList &list) {
    resect_each(list, tarnis::output_card_names);
}
