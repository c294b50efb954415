// The road of a plug-in operation through the image view: the view claims the
// identifiers of the 2DARE manager, runs the operation on the images list,
// reports what it throws and shows the list's current image again. The same
// routing closes an open chart before the program's own commands.
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/resources.h"
#include "pictra/show_message.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "daxo/images.h"
#include "daxo/messages.h"
#include "daxo/plug2dapi.h"
#include "ui/command.h"
#include "ui/cursor.h"
#include "ui/frame.h"
#include "ui/window.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr int undo_kept = 20;
// The program's own commands, up to the framework's range: the first is "Zoom &In".
constexpr int own_commands_first = pictra::ID_ZOOM_IN, own_commands_last = 0xDFFF;

// An open chart closes before the program's own commands, except those of the
// chart itself; "&Chart" closes it in its own handler and would otherwise open
// it again at once.
bool closes_chart(int id) {
    return id >= own_commands_first && id <= own_commands_last &&
           id != pictra::ID_CHART_SAVE_AS && id != pictra::ID_CHART_EXIT && id != pictra::ID_CHART;
}

// The system's message for an error number, at most 99 characters. strerror_r
// comes in two forms; both are taken.
[[maybe_unused]] const char* message_of(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* message_of(const char* text, const char*) { return text; }

std::string system_text(int code) {
    if (code == 0)
        return "System Error in switcher";
    char buffer[100] = {};
    std::string text = message_of(strerror_r(code, buffer, sizeof buffer), buffer);
    return text.substr(0, sizeof buffer - 1);
}

void enable_main_window() {
    if (ui::window* main = ui::main_window())
        main->enable_window(true);
}

void log_error(const char* head, const qor::GenericError& e) {
    get_log()
        .set_level(1)
        .write(head)
        .write(e.what ? e.what : "")
        .write(" at ")
        .write(e.file ? e.file : "")
        .write(":")
        .write(e.line);
}

} // namespace

bool ImageView::on_cmd_msg(int id, int code, ui::cmd_ui* ui, ui::handler_info* info) {
    if (info)
        return QorView::on_cmd_msg(id, code, ui, info);
    const qor::Plug2DAPI& plugins = *qor::get_2dare();
    const int index = id - qor::Plug2DAPI::first_command;
    // Only the records of the table: the identifier past its end is no operation.
    if (index >= 0 && index < plugins.count) {
        if (code == ui::CN_COMMAND) {
            run_2dare_command(id);
        } else if (code == ui::CN_UPDATE_COMMAND_UI && ui) {
            const plg2dapiFormatInfo& record = plugins.getInfo(id);
            ui->enable(record.enabled && record.enabled(qor::get_images()));
        }
        return true;
    }
    if (code == ui::CN_UPDATE_COMMAND_UI && id == pictra::ID_CHART_SAVE_AS) {
        if (ui)
            ui->enable(chart->HasData());
        return true;
    }
    if (code != ui::CN_UPDATE_COMMAND_UI && tools.chart_open && closes_chart(id))
        OnExitChart();
    return QorView::on_cmd_msg(id, code, ui, info);
}

void ImageView::run_2dare_command(int id) {
    EndTool(true);
    ImageDoc* doc = GetDocument();
    qor::imagesList& list = qor::get_images();
    qor::Plug2DAPI& plugins = *qor::get_2dare();
    try {
        list.trim_undo(undo_kept);
        plugins.api_fun(list, id);
        plugins.draw(list, id);
    } catch (const qor::SystemError& e) {
        // The operation may have changed the images before it failed: go on.
        enable_main_window();
        log_error("System Error in plugin:", e);
        get_log().write(system_text(e.code));
        show_message(e);
    } catch (const qor::GenericError& e) {
        enable_main_window();
        log_error("Error in plugin:", e);
        show_message(e);
        return;
    } catch (const std::exception& e) {
        // Not of the core's family (an allocation failure, a library's error):
        // reported like the core's own, so the routing ends cleanly.
        enable_main_window();
        get_log().set_level(1).write("Error in plugin:").write(e.what());
        qor::message_error(e.what());
        return;
    }
    if (!doc)
        return;

    doc->set_modified_flag(true);
    ui::update_toolbar_buttons();
    {
        ui::wait_cursor wait;
        if (qor::image* im = list.current()) {
            const ui::rect zoom = doc->zoom_rect;
            doc->build_display_bitmap(im->nx, im->ny, true);
            const qor::value_range range = list.current_range();
            doc->display_min = range.first;
            doc->display_max = range.second;
            doc->refresh_display();
            doc->zoom_rect = zoom;
        } else {
            doc->set_modified_flag(false);
        }
        doc->update_title();
    }
    invalidate(true);
}
