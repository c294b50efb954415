/*
 * Builds the main window and publishes it to the rest of the program. The accessors give null
 * until on_create succeeds and after that frame is destroyed. The constructor prepares the help
 * collection from the plug-in table, and win_help later routes requests through it.
 */
#include "pictra/main_frame.h"
#include "pictra/resources.h"

#include "orvex/help_routing.h"

#include "api/file_dialogs.h"
#include "daxo/plug2dapi.h"
#include "ui/menu.h"

namespace {

MainFrame* the_frame = nullptr;

} // namespace

MainFrame* main_frame() { return the_frame; }

ui::status_bar* main_status_bar() { return the_frame ? the_frame->get_status_bar() : nullptr; }

ui::tool_bar* main_tool_bar() {
    return the_frame && !the_frame->tool_bars().empty() ? the_frame->tool_bars().front().get()
                                                         : nullptr;
}

ui::menu* main_menu_bar() { return the_frame ? the_frame->get_menu() : nullptr; }

MainFrame::MainFrame(const std::string& program_folder)
    : help_frame(pictra::IDR_MAINFRAME, program_folder, "Pictra") {
    qor::make2dapi_col(*qor::get_2dare(), help_collection);
}

MainFrame::~MainFrame() {
    // Destroying some other frame leaves the published one in place.
    if (the_frame == this)
        the_frame = nullptr;
}

int MainFrame::on_create() {
    // The base window must exist before the menu is attached; either failure returns -1 with the
    // frame unpublished.
    if (frame_window::on_create() == -1 ||
        !set_plugin_menu(pictra::load_main_menu(), plugin_menu_entries(*qor::get_2dare())))
        return -1;

    ui::tool_bar& tools = add_tool_bar("", pictra::toolbar_buttons());
    tools.set_pictures(pictra::toolbar_pictures());
    create_status_bar(pictra::status_indicators());

    // Set only after the menu and both bars exist, so the accessors do not expose a half-built
    // frame.
    the_frame = this;
    set_owner_window(this);
    return 0;
}

void MainFrame::win_help(unsigned long data, unsigned command) {
    leave_context_help();
    route_help(*qor::get_2dare(), help_map, help_collection, data, command);
}
