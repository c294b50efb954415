/*
 * Connects the document commands to the shared list of images: new, open, save, close, choosing an
 * image and setting its paint limits all act on the list's current image. After a change of image
 * the display bitmap is built, the display is refreshed and the views are repainted. display_min
 * and display_max hold the paint limits of the active image, while the list keeps a range for each
 * image so that it can be restored. The path and title are made to follow the active image by
 * update_title.
 */
#include "pictra/image_doc.h"
#include "pictra/dlg_fashion.h"
#include "pictra/dlg_new_bm.h"
#include "pictra/dlg_python.h"
#include "pictra/dlg_view_image.h"
#include "pictra/resources.h"

#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/messages.h"
#include "ui/command.h"
#include "ui/cursor.h"
#include "ui/frame.h"
#include "ui/view.h"
#include "ui/window.h"

#include <cfloat>
#include <exception>
#include <unistd.h>

namespace {

// Holds the text of the latest failed open. Nothing here clears it after a successful one;
// last_open_failure gives out a writable reference.
std::string last_failure;

qor::imagesList& images() { return qor::get_images(); }

// Says why a file could not be opened; the text names it.
void show_open_failure(const std::string& text) {
    last_failure = text;
    qor::message(text, false);
}

std::string cannot_open(const std::string& path, const char* why) {
    return "Cannot open " + path + "\n" + why;
}

// Why nothing was read from the path.
const char* why_unread(const std::string& path) {
    // The tests go from the path to the contents: nothing there, not a file, no read permission.
    // Only when all three pass is the content blamed.
    if (!is_file(path) && !is_directory(path))
        return "The file does not exist.";
    if (!is_file(path))
        return "It is not a file.";
    if (access(path.c_str(), R_OK) != 0)
        return "The file cannot be read.";
    return "No image could be read from it.";
}

} // namespace

std::string& last_open_failure() { return last_failure; }

// The limits start reversed, an empty range that holds no value, until real ones are set.
ImageDoc::ImageDoc() : display_min(DBL_MAX), display_max(-DBL_MAX) {
    paint_palette.load_settings();

    on_command(ui::ID_FILE_OPEN, [this] { on_file_open(); });
    on_command(ui::ID_FILE_CLOSE, [this] { on_file_close(); });
    on_command(ui::ID_FILE_SAVE, [this] { on_file_save(); });
    on_command(ui::ID_FILE_SAVE_AS, [this] { on_file_save_as(); });
    on_command(pictra::ID_SET_IMAGE, [this] { on_set_image(); });
    on_command(pictra::ID_FASHION, [this] { on_fashion(); });
    on_command(pictra::ID_PYTHON, [] { dlgPython(ui::main_window()).do_modal(); });
    on_command(pictra::ID_ROI_OPEN, [this] { on_roi_open(); });
    on_command(pictra::ID_ROI_SAVE_AS, [this] { on_roi_save_as(); });
    on_command(pictra::ID_MARKERS_OPEN, [this] { on_markers_open(); });
    on_command(pictra::ID_MARKERS_CLOSE, [this] { on_markers_close(); });
    on_command(pictra::ID_MARKERS_SAVE_AS, [this] { on_markers_save_as(); });
    // These commands need an image. The count is read each time the handler runs, so they follow
    // the list as images come and go.
    for (int id : {ui::ID_FILE_CLOSE, ui::ID_FILE_SAVE, ui::ID_FILE_SAVE_AS, pictra::ID_SET_IMAGE,
                   pictra::ID_ROI_OPEN, pictra::ID_ROI_SAVE_AS, pictra::ID_FASHION,
                   pictra::ID_PYTHON})
        on_update(id, [](ui::cmd_ui& ui) { ui.enable(images().count() > 0); });
}

ImageDoc::~ImageDoc() = default;

bool ImageDoc::on_new_document() {
    if (!document::on_new_document())
        return false;
    set_modified_flag(false);
    // The first call, made at the start, creates an empty document without asking for a size;
    // later calls show the dialog. on_open_document sets the same flag.
    if (!started_) { // the program's start: an empty document, nothing asked
        started_ = true;
        return document::on_new_document();
    }
    dlgNewBm size(ui::main_window());
    if (size.do_modal() != ui::IDOK) {
        update_title(); // the title the framework reset follows the active image again
        return false;
    }
    auto im = std::make_unique<qor::image>();
    im->recreate(size.width, size.height);
    im->name = "untitled";
    im->info.name = "untitled.imp";
    // This name and the file name above make up the title, "Image (untitled.imp)".
    im->data().name = "Image";
    qor::imagesList& list = images();
    // release gives the raw pointer to the list, so the unique_ptr no longer deletes the image. It
    // is fetched again through current once it has been selected.
    list.add(im.release(), true);
    list.select_last();
    qor::image* active = list.current();
    if (build_display_bitmap(active->nx, active->ny, true))
        refresh_display();
    set_path_name("untitled.imp", true);
    update_title();
    set_modified_flag(false);
    return true;
}

bool ImageDoc::on_open_document(const std::string& given) {
    started_ = true; // a program started with a file: its first New asks too
    ui::wait_cursor wait;
    // Entering the file's folder comes first, so a relative name is made whole
    // before it.
    const std::string path = given.empty() || given[0] == '/' ? given : full_file_path(given);
    // An empty result means the folder could not be entered. The path is then tested once more to
    // tell a missing file from a closed folder.
    if (change_dir(path).empty()) {
        const bool missing = !is_file(path) && !is_directory(path);
        show_open_failure(cannot_open(path, missing ? "The file does not exist."
                                                    : "Its folder cannot be entered."));
        return false;
    }
    qor::imagesList& list = images();
    try {
        // Reading can fail in two ways: a null result, explained by why_unread, or an exception.
        // Either way the text is recorded and shown, and the function returns false before the
        // modified flag is changed.
        qor::image* im = read_image(list, path, "", "", qor::qorRect{}, true);
        if (!im) {
            show_open_failure(cannot_open(path, why_unread(path)));
            return false;
        }
        list.select_last();
        qor::image* active = list.current();
        if (build_display_bitmap(active->nx, active->ny, true))
            refresh_display();
    } catch (const qor::GenericError& e) {
        // GenericError keeps its text in a data member that may be null, and a std::string must
        // not be built from a null pointer.
        show_open_failure(e.what ? e.what : "");
        return false;
    } catch (const std::exception& e) {
        show_open_failure(e.what());
        return false;
    }
    set_modified_flag(false);
    // The views are repainted but the title is not set; on_file_open and
    // ImageApp::open_document_file call update_title afterwards.
    invalidate_views(true);
    ui::update_toolbar_buttons();
    return true;
}

void ImageDoc::write_active_image(const std::string& path) {
    // There must be a current image; the callers test for it first. The image takes the new name
    // only after the write, so a write that throws leaves the old one, and the exception goes on
    // to the caller.
    qor::image* im = images().current();
    write_image(*im, path, "", true);
    im->info.name = path;
}

bool ImageDoc::on_save_document(const std::string& path) {
    if (!images().current()) {
        // A missing image is only logged here, while a failed write is shown to the user.
        get_log().set_level(2).write("No image to save in ").write(path);
        return false;
    }
    try {
        write_active_image(path);
    } catch (const qor::FileError& e) {
        qor::message(e.what, false);
        return false;
    }
    // Reached only after a successful write, so a failed save keeps both the old path and the
    // modified state.
    set_path_name(path, true);
    set_modified_flag(false);
    return true;
}

void ImageDoc::update_title() {
    qor::image* im = images().current();
    if (!im) {
        set_modified_flag(false);
        set_title("Untitled");
        return;
    }
    const std::string file = im->info.name;
    set_path_name(file, is_file(file));
    // The title is the data name followed by the file name in brackets: "Height" from
    // /data/scan.2dio becomes "Height (scan.2dio)". Without a file name only the data name is
    // shown, and without a data store that part is empty.
    std::string title = im->data_store ? im->data_store->name : std::string();
    const std::string shown = file_name_ext(file);
    if (!shown.empty())
        title += " (" + shown + ")";
    // Set after set_path_name, so that the title built here is the one that stays.
    set_title(title);
}

void ImageDoc::activate_image() {
    // To be called whenever another image has become current, as after a choice in the dialog or
    // the removal of an image. With an empty list only the modified flag is cleared.
    qor::imagesList& list = images();
    qor::image* im = list.current();
    if (!im) {
        set_modified_flag(false);
        return;
    }
    ui::wait_cursor wait;
    if (build_display_bitmap(im->nx, im->ny, false)) {
        // The limits last set for this image come back from the list, where on_fashion stored
        // them. They are copied before refresh_display so that the previous image's limits are not
        // used.
        const qor::value_range range = list.current_range();
        display_min = range.first;
        display_max = range.second;
        refresh_display();
    }
    set_path_name(im->info.name, true);
    update_title();
    update_all_views(nullptr);
}

void ImageDoc::invalidate_views(bool erase) {
    for (ui::view* v : views())
        v->invalidate(erase);
}

void ImageDoc::on_file_open() {
    save_modified(); // the answer does not stop the open: it only adds images
    const std::string& path = get_path_name();
    const std::string initial = path.empty() ? file_dir(path) : "*." + file_ext(path);
    std::vector<std::string> paths;
    // A cancelled dialog ends here, before anything is opened.
    if (!choose_image_files(2, paths, initial, ui::main_window()))
        return;
    // The result is ignored on purpose of the loop's run: a file that fails shows its own message
    // and the next one is still tried.
    for (const std::string& p : paths)
        on_open_document(p);
    update_title();
}

void ImageDoc::on_file_close() {
    qor::imagesList& list = images();
    if (list.count() == 0)
        return;
    if (!save_modified())
        return; // Cancel, or a save that failed, keeps the images
    // Closing the last image empties the list and resets path and flag directly, since
    // activate_image would find no image to take them from.
    if (list.count() == 1) {
        list.clear();
        invalidate_views(true);
        set_path_name("Untitled", false);
        set_modified_flag(false);
        return;
    }
    // With more images left, the one the list makes current after the removal is brought to the
    // display.
    list.remove(list.current_index(), true);
    activate_image();
}

void ImageDoc::on_file_save() {
    if (!images().current())
        return;
    // Without a path there is nowhere to write, so the user is asked for a name.
    if (get_path_name().empty()) { // a reader gave the image no file name
        on_file_save_as();
        return;
    }
    try {
        write_active_image(get_path_name());
    } catch (const qor::FileError& e) {
        qor::message(e.what, false);
    }
}

void ImageDoc::on_file_save_as() {
    if (!images().current())
        return;
    std::vector<std::string> paths;
    // Cancelling or returning no path leaves the document as it was.
    if (!choose_image_files(0, paths, get_path_name(), ui::main_window()) || paths.empty())
        return;
    try {
        write_active_image(paths.front());
    } catch (const qor::FileError& e) {
        qor::message(e.what, false);
        return;
    }
    // The document takes the new path only after the write has succeeded; the title follows from
    // the name that write_active_image gave the image.
    set_path_name(paths.front(), true);
    set_modified_flag(false);
    update_title();
}

void ImageDoc::on_set_image() {
    dlgViewImage dlg(&images(), ui::main_window());
    // The dialog has already changed the list's current image on OK; activate_image makes the
    // display, path and title follow.
    if (dlg.do_modal() == ui::IDOK)
        activate_image();
}

void ImageDoc::on_fashion() {
    qor::imagesList& list = images();
    qor::image* im = list.current();
    if (!im)
        return;
    // The dialog works on paint_palette itself but on copies of the limits, so the new limits have
    // to be fetched from its fields after OK.
    dlgFashion dlg(&paint_palette, im->min_value(), im->max_value(), display_min, display_max,
                   ui::main_window());
    if (dlg.do_modal() != ui::IDOK)
        return;
    // A changed background colour is not yet in the pale half of the palette, because
    // choose_background_color sets a single entry. The pale colours are therefore rebuilt before
    // the colours are refreshed or saved.
    paint_palette.make_pale();
    // With the same limits only colours can differ, so the data need not be mapped again and
    // refresh_colors is enough.
    if (dlg.paint_min == display_min && dlg.paint_max == display_max) {
        ui::wait_cursor wait;
        refresh_colors();
        update_all_views(nullptr);
    } else {
        if (dlg.paint_max < dlg.paint_min)
            qor::message("min Paint  >  max Paint", false); // the limits are used all the same
        display_min = dlg.paint_min;
        display_max = dlg.paint_max;
        // Stored in the list as well, so that activate_image finds these limits when the user
        // returns to this image.
        list.set_current_range(display_min, display_max);
        set_modified_flag(true);
        refresh_display();
        refresh_colors();
        ui::wait_cursor wait;
        invalidate_views(true);
    }
    paint_palette.save_settings();
}
