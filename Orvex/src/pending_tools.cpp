// The pick records as far as the view needs them: the commands that show
// them come with their own windows.
#include "orvex/pick_records.h"

#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

edit_point_record &edit_point_pick() {
    static edit_point_record pick;
    return pick;
}

std::vector<std::pair<int, int>> &filter_neighbours() {
    static std::vector<std::pair<int, int>> pairs;
    return pairs;
}

// The dialogs the view's commands open, as far as the commands need them.
#include "orvex/pending_dialogs.h"

#include "daxo/messages.h"
#include "ui/control.h"
#include "ui/data_exchange.h"

dlgEditQuickFilter::dlgEditQuickFilter()
    : dialog(ui::dialog_template{IDD,
                                 "Field Quick Filtering",
                                 "MS Sans Serif",
                                 8,
                                 {ui::ok_button(), ui::cancel_button()}}) {}

dlgEditQuickFilter &edit_quick_filter() {
    static dlgEditQuickFilter dialog;
    return dialog;
}

dlgEditFilter::dlgEditFilter()
    : dialog(ui::dialog_template{IDD,
                                 "Field Filtering",
                                 "MS Sans Serif",
                                 8,
                                 {ui::button(IDC_VIEW_TEMPLATE, "View template"), ui::ok_button(),
                                  ui::cancel_button()}}) {
    on(ui::event::clicked, IDC_VIEW_TEMPLATE, [this] { end_dialog(IDC_VIEW_TEMPLATE); });
}

dlgEditFilter &edit_filter() {
    static dlgEditFilter dialog;
    return dialog;
}

bool filter_field(qor::FieldMaster<qor::xyzVec<double>> &, int, const FilterParams &, int) {
    qor::message("Filter: the filter is not available in this version", false);
    return false;
}

bool quick_filter(qor::FieldMaster<qor::xyzVec<double>> &, int, const QuickFilterParams &) {
    qor::message("Quick Filter: the filter is not available in this version", false);
    return false;
}

#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"

namespace {

qor::field_viewing<double> *camera_of(OrvexView &view) {
    OrvexDoc *doc = view.GetDocument();
    return doc ? &doc->view : nullptr;
}

ui::dialog_template page_template(int id, const char *caption) {
    return ui::dialog_template{id, caption, "MS Sans Serif", 8, {}};
}

} // namespace

dlgRotate_Zoom::dlgRotate_Zoom(OrvexView &v)
    : property_page(page_template(171, "Rotate / Shift")), view(v) {
    const auto *c = camera_of(view);
    for (int i = 0; i < 16; ++i)
        rotation[i] = c ? c->matrix[i] : (i % 5 == 0 ? 1 : 0);
    if (c)
        shift = qor::xyzVec<double>(c->matrix[12], c->matrix[13], c->matrix[14]);
}

void dlgRotate_Zoom::ApplyAngles() {
    if (auto *c = camera_of(view))
        for (int i = 0; i < 12; ++i)
            c->matrix[i] = rotation[i];
}

void dlgRotate_Zoom::ApplyShift() {
    if (auto *c = camera_of(view))
        c->set_translation(shift);
}

void dlgRotate_Zoom::SaveSettings() {}

dlgScroll_Zoom::dlgScroll_Zoom(OrvexView &v)
    : property_page(page_template(172, "Scroll / Zoom")), view(v) {}

void dlgScroll_Zoom::LoadFromView() {
    if (auto *c = camera_of(view))
        zoom = c->xy_scale;
}

void dlgScroll_Zoom::Apply() {
    if (auto *c = camera_of(view))
        c->set_zoom(zoom);
}

dlgViewAngle::dlgViewAngle(OrvexView &v)
    : property_page(page_template(173, "Camera View Angle")), view(v) {}

void dlgViewAngle::LoadFromView() {
    if (auto *c = camera_of(view))
        angle = c->y_angle_of_view;
}

void dlgViewAngle::Apply() {
    if (auto *c = camera_of(view)) {
        c->y_angle_of_view = angle;
        c->apply_projection();
    }
}

dlgViewing::dlgViewing()
    : dialog(ui::dialog_template{
          IDD, "Viewport Options", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgFamily::dlgFamily()
    : dialog(ui::dialog_template{
          IDD, "Families", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgFamily &family_dialog() {
    static dlgFamily dialog;
    return dialog;
}
