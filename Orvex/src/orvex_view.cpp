// The view's construction and the road of a 3-D operation.
#include "orvex/orvex_view.h"
#include "orvex/dlg_field_chart.h"
#include "orvex/dlg_options_chart.h"
#include "orvex/orvex_doc.h"
#include "orvex/resources.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "daxo/messages.h"
#include "daxo/plug3dapi.h"
#include "ui/clipboard.h"
#include "ui/command.h"
#include "ui/dispatcher.h"
#include "ui/frame.h"

#include <exception>

namespace {

void enable_main_window(bool on) {
    if (ui::window* main = ui::main_window())
        main->enable_window(on);
}

// The field may have changed before the operation failed: it is shown again as
// it is, and Undo brings back what it was.
void after_failure(OrvexDoc& doc, const std::string& text) {
    // Both catch branches of run3_dApi_command return before its own enabling call, so the window
    // disabled for the operation has to be given back here, ahead of the message.
    enable_main_window(true);
    get_log().set_level(1).write("Error in plugin: ").write(text);
    qor::message(text, false);
    doc.UpdateField(false, true);
    undo_available = true;
}

} // namespace

OrvexView::OrvexView() {
    install_camera_gl_hooks();
    clipboard_format = ui::register_clipboard_format("QOR_GEO_FORMAT");
    // A zero format does not stop the construction; the Paste command tests for it and stays
    // disabled.
    if (clipboard_format == 0)
        qor::message("RegisterClipboardFormat Error", false);
    // The normal cursor stands for the whole set: if it cannot be loaded, the cursors are
    // registered, and this must come before the loop below fills the table from them.
    if (!ui::load_cursor(orvex::IDC_NORMAL).valid())
        orvex::register_cursors();
    arrow_cursor = ui::load_standard_cursor(ui::IDC_ARROW);
    for (int id : {orvex::IDC_NORMAL, orvex::IDC_LINE, orvex::IDC_ROTATE, orvex::IDC_ROTATE_X,
                   orvex::IDC_ROTATE_Y, orvex::IDC_ROTATE_Z, orvex::IDC_SHIFT_XY,
                   orvex::IDC_SHIFT_Z, orvex::IDC_SCROLL, orvex::IDC_ZOOM, orvex::IDC_BUTTONS,
                   orvex::IDC_ZOOM_RECT, orvex::IDC_SPECTRUM})
        cursors[id] = ui::load_cursor(id);
    current_cursor = default_cursor = cursors[orvex::IDC_NORMAL];
    chart_options().view = this;
    field_chart().optionsDialog = &chart_options();
    on_command(orvex::ID_TOOLS_CLEAR_CHART, [this] { ClearChart(); });
    on_command(orvex::ID_CHART_CLEAR, [this] { ClearChart(); });
    install_commands();
    install_clipboard_commands();
    install_chart_commands();
}

OrvexView::~OrvexView() {
    if (OrvexDoc* doc = GetDocument())
        qor::destroy_polylines(doc->field_draw.section_polylines);
    // The options dialog is shared and points at the view built last. A view that goes away clears
    // the pointer only while it is its own, so a newer view keeps its link.
    if (chart_options().view == this)
        chart_options().view = nullptr;
}

OrvexDoc* OrvexView::GetDocument() const { return dynamic_cast<OrvexDoc*>(get_document()); }

bool OrvexView::on_cmd_msg(int id, int code, ui::cmd_ui* ui, ui::handler_info* info) {
    if (info)
        return OpenGLView::on_cmd_msg(id, code, ui, info);
    const qor::Plug3DAPI& plugins = *qor::get_3zari();
    // Operations are numbered from first_command: with a count of 5, the indices 0 to 4 belong to
    // plug-ins and other ids go to the base class.
    const int index = id - qor::Plug3DAPI::first_command;
    if (index < 0 || index >= plugins.count)
        return OpenGLView::on_cmd_msg(id, code, ui, info);
    if (code == ui::CN_COMMAND) {
        run3_dApi_command(*this, id);
    } else if (code == ui::CN_UPDATE_COMMAND_UI && ui) {
        const plg3dapiFormatInfo& record = plugins.getInfo(id);
        OrvexDoc* doc = GetDocument();
        // A record without an enabled callback leaves its command greyed, as does a view without a
        // document.
        ui->enable(doc && record.enabled && record.enabled(*doc));
    }
    return true;
}

void OrvexView::ClearChart() {
    if (OrvexDoc* doc = GetDocument())
        qor::destroy_polylines(doc->field_draw.section_polylines);
    chart_function.clear();
    view_interaction().chart_shown = false;
    field_chart().Hide();
    if (mouse_mode == chart_mode)
        EndInteraction(true);
    invalidate(false);
}

void run3_dApi_command(OrvexView& view, int id) {
    OrvexDoc* doc = view.GetDocument();
    if (!doc)
        return;
    view.EndInteraction(true);
    qor::Plug3DAPI& plugins = *qor::get_3zari();
    doc->path = doc->get_path_name();
    // The copy is taken before the operation touches the field, so that Undo also works after one
    // that failed halfway.
    doc->undo_master.assign(doc->master);
    // From here to the end of the operation the main window takes no input; each way out of the
    // try block must enable it again.
    enable_main_window(false);
    try {
        plugins.api_fun(*doc, id);
    } catch (const qor::GenericError& e) {
        after_failure(*doc, ui::error_text(e));
        return;
    } catch (const std::exception& e) {
        // Not of the core's family (an allocation failure, a library's error).
        after_failure(*doc, e.what());
        return;
    }
    enable_main_window(true);
    doc->set_modified_flag(true);
    // An operation may have named the field after a file.
    if (!doc->path.empty() && doc->path != doc->get_path_name())
        doc->set_path_name(doc->path, true);

    ui::wait_cursor wait;
    const plg3dapiFormatInfo& record = plugins.getInfo(id);
    // A record without a rebuild_all callback counts as a full rebuild. The light branch keeps the
    // chart and the camera's place and only renews the drawing.
    if (!record.rebuild_all || record.rebuild_all()) {
        // The section is destroyed before the reset, while field_draw still holds the polylines.
        view.ClearChart();
        doc->field_draw.reset();
        doc->field_draw.active_function = doc->function_name;
        doc->UpdateField(true, false);
    } else {
        doc->field_draw.active_function = doc->function_name;
        doc->field_draw.rebuild();
        doc->view.apply_projection();
    }
    doc->UpdateBackdrop();
    wait.end();
    undo_available = true;
    view.invalidate(true);
}
