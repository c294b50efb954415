// The entries that run one dialog and one routine.
#include "qor/processing_entries.h"

#include "qor/marker_detection.h"
#include "qor/self_illumination.h"
#include "step_dialogs.h"

#include "algorithms/camera/filter_image.h"
#include "algorithms/camera/resect_image.h"
#include "ui/cursor.h"

// The dialog doubles as the option record, because dlgAutomark derives from automark_options, so
// detect_markers receives it directly and needs no separate copy of the values.
void ext_automark_image(qor::image &img) {
    dlgAutomark dlg;
    if (dlg.do_modal() == ui::IDCANCEL)
        return;
    ui::wait_cursor wait;
    detect_markers(img, dlg);
}

void ext_filter_image(qor::image &img) {
    dlgFilter dlg;
    if (dlg.do_modal() == ui::IDCANCEL)
        return;
    ui::wait_cursor wait;
    filter_image(img, dlg);
}

void ext_resect_image(qor::field_data<double> &data, const qor::cameraFeatures &camera) {
    dlgResect dlg;
    // The Camera Features button edits this copy, so it must be filled before the dialog runs.
    // Changes reach ResectImage through dlg, and the caller's record stays as it was.
    dlg.camera = camera;
    if (dlg.do_modal() == ui::IDCANCEL)
        return;
    ui::wait_cursor wait;
    ResectImage(data, dlg, true); // it reports its own failures
}

void ext_self_illumination(qor::field_data<double> &data) {
    dlgSelfIllumination dlg;
    if (dlg.do_modal() == ui::IDCANCEL)
        return;
    ui::wait_cursor wait;
    // The flag is an int for the check box and becomes a bool here.
    self_illumination_correction(data.master, data.function_name, dlg.reflection_ratio,
                                 dlg.check_visibility != 0);
}
