/*
 * Builds the program's main window: menu with plug-in entries, accelerators, saved position, tool
 * bars and status bar. The window publishes itself through main_frame() once on_create has
 * succeeded, and withdraws when destroyed. Help requests are routed with the plug-in table and the
 * help map and collection of the base class.
 */
#include "orvex/main_frame.h"
#include "orvex/resources.h"

#include "orvex/help_routing.h"

#include "daxo/plug3dapi.h"
#include "ui/application.h"
#include "ui/menu.h"

#include <cctype>
#include <cstdio>

namespace {

MainFrame* the_frame = nullptr;

} // namespace

MainFrame* main_frame() { return the_frame; }

ui::status_bar* main_status_bar() { return the_frame ? the_frame->get_status_bar() : nullptr; }

bool parse_window_placement(const std::string& text, ui::rect& normal) {
    unsigned flags = 0, show = 0;
    int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    ui::rect r;
    char rest = 0;
    const int n = std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%c", &flags, &show,
                              &min_x, &min_y, &max_x, &max_y, &r.left, &r.top, &r.right, &r.bottom,
                              &rest);
    // The closing %c tells what follows the tenth number: n is 10 when the text ends there and 11
    // when a character comes after. A trailing newline is accepted, "600x" is not.
    const bool trailing = n == 11 && !std::isspace(static_cast<unsigned char>(rest));
    // An empty or inverted rectangle is refused too, and normal stays untouched on failure.
    if (n < 10 || trailing || r.right <= r.left || r.bottom <= r.top)
        return false;
    normal = r;
    return true;
}

MainFrame::MainFrame(const std::string& program_folder)
    : help_frame(orvex::IDR_MAINFRAME, program_folder, "Orvex") {
    qor::make3dapi_col(*qor::get_3zari(), help_collection);
}

MainFrame::~MainFrame() {
    // A frame that is not the published one must leave the pointer alone.
    if (the_frame == this)
        the_frame = nullptr;
}

int MainFrame::on_create() {
    if (frame_window::on_create() == -1 ||
        !set_plugin_menu(orvex::load_main_menu(), plugin_menu_entries(*qor::get_3zari())))
        return -1;
    load_accel_table(orvex::main_accelerators());

    // Read, never written.
    if (ui::application* a = ui::app()) {
        ui::rect normal;
        if (parse_window_placement(a->get_profile_string("Settings", "WindowPos"), normal))
            move_window(normal);
    }

    for (const orvex::bar_resource& r : orvex::tool_bars())
        add_tool_bar(r.title, r.buttons).set_pictures(orvex::toolbar_pictures(r));
    create_status_bar(orvex::status_indicators());
    // Set last, so main_frame() and main_status_bar() give null while the window is incomplete or
    // if creation failed.
    the_frame = this;
    return 0;
}

void MainFrame::win_help(unsigned long data, unsigned command) {
    leave_context_help();
    route_help(*qor::get_3zari(), help_map, help_collection, data, command);
}
