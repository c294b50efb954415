/*
 * Saves a picture of the main window and a text description beside it, after bringing menus,
 * buttons and painting up to date so that both show the same state.
 */
#include "pictra/snapshot.h"

#include "api/log.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/menu.h"

#include <fstream>

// The match is case-sensitive: "shot.png" gives "shot.txt", but "shot.PNG" gives "shot.PNG.txt".
std::string dump_path_of(const std::string& png_path) {
    const std::string suffix = ".png";
    if (png_path.size() >= suffix.size() &&
        png_path.compare(png_path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return png_path.substr(0, png_path.size() - suffix.size()) + ".txt";
    return png_path + ".txt";
}

bool take_snapshot(ui::frame_window& frame, const std::string& png_path) {
    if (ui::current_backend() != ui::backend_kind::fltk || !ui::fltk::wait_shown(frame)) {
        get_log().set_level(2).write("No snapshot: the main window is not shown");
        return false;
    }
    // The menus and buttons as the user would find them.
    if (ui::menu* bar = frame.get_menu())
        frame.init_menu_popup(*bar);
    frame.update_toolbar_buttons();
    frame.repaint_now();
    ui::fltk::wait_shown(frame);

    bool ok = ui::fltk::save_png(frame, png_path);
    std::ofstream dump(dump_path_of(png_path), std::ios::binary | std::ios::trunc);
    dump << ui::fltk::describe(frame);
    // Closing flushes the stream, so a write that fails late, as on a full disk, still shows in
    // the test below.
    dump.close();
    if (!dump) {
        get_log().set_level(2).write("Cannot write ").write(dump_path_of(png_path));
        ok = false;
    }
    return ok;
}
